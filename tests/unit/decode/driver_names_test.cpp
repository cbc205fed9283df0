// The names and texts the host takes from the driver without linking it: the hook lists it finds
// in the loaded module and the firmware identification strings the digest begins with.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "core/firmware_id_strings.h"
#include "core/hook_list.h"
#include "decode/firmware_id_strings.h"
#include "decode/hook_lists.h"

namespace {

TEST(DriverNames, HookListsAreFoundUnderTheirNames) {
  static_assert(std::is_same_v<decode::HookFunction, HOOK_FUNCTION>);
  const void* const lists[] = {InitHookList, LegacyBootHookList, ReadyToBootHookList,
                               AcpiReadyHookList};
  ASSERT_EQ(std::size(decode::kHookListNames), std::size(lists));
  for (size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE(decode::kHookListNames[i]);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, decode::kHookListNames[i]), lists[i]);
  }
}

TEST(DriverNames, FirmwareIdStringsAreTheDrivers) {
  struct DriverString {
    const CHAR8* text;
    size_t size;
  };
  const DriverString driver[] = {{FirmwareFamilyString, sizeof FirmwareFamilyString},
                                 {FirmwarePlatformString, sizeof FirmwarePlatformString},
                                 {FirmwareVersionString, sizeof FirmwareVersionString}};
  ASSERT_EQ(std::size(decode::kFirmwareIdStrings), std::size(driver));
  for (size_t i = 0; i < std::size(driver); ++i) {
    const decode::FirmwareIdString& host = decode::kFirmwareIdStrings[i];
    SCOPED_TRACE(host.name);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, host.name), driver[i].text);
    // The whole array: the text, its terminator and nothing after it.
    ASSERT_EQ(std::strlen(host.text) + 1, driver[i].size);
    EXPECT_EQ(std::memcmp(host.text, driver[i].text, driver[i].size), 0);
  }
}

}  // namespace
