// The platform NVS area: where it lives and how its address is published.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acpi/platform_nvs_area.h"
#include "core/hook_list.h"
#include "platform/efi_guids.h"
#include "support/sim_platform.h"

using testing_support::SimPlatform;

namespace {

TEST(PlatformNvsArea, IsFirstInTheStartUpList) {
  EXPECT_EQ(InitHookList[0], AllocatePlatformNvsArea);
}

TEST(PlatformNvsArea, IsAcpiNvsPoolBelow4GiBPublishedInGnvsPtr) {
  profile::Profile profile;
  SimPlatform platform(profile);
  EXPECT_EQ(AllocatePlatformNvsArea(nullptr, nullptr), EFI_SUCCESS);

  UINT8* area = GetPlatformNvsArea();
  ASSERT_NE(area, nullptr);
  const uint64_t address = reinterpret_cast<uintptr_t>(area);
  EXPECT_LE(address + PLATFORM_NVS_AREA_SIZE, 0x100000000ull);
  bool found = false;
  for (const sim::PoolBlock& block : platform.firmware().OutstandingPool()) {
    if (block.address == area) {
      found = true;
      EXPECT_EQ(block.type, EfiACPIMemoryNVS);
      EXPECT_EQ(block.size, PLATFORM_NVS_AREA_SIZE);
    }
  }
  EXPECT_TRUE(found);

  std::vector<uint8_t> data;
  uint32_t attributes = 0;
  ASSERT_TRUE(platform.ReadVariable(u"GNVS_PTR", gNvsPointerVariableGuid, &data, &attributes));
  EXPECT_EQ(attributes, 0x6u);
  ASSERT_EQ(data.size(), 4u);
  uint32_t published = 0;
  std::memcpy(&published, data.data(), 4);
  EXPECT_EQ(published, static_cast<uint32_t>(address));
}

// A failed variable write is not the hook's business; the area is still there.
TEST(PlatformNvsArea, FailedVariableWriteKeepsTheArea) {
  profile::Profile profile;
  profile.faults.fail_set_variable = 1;
  SimPlatform platform(profile);
  EXPECT_EQ(AllocatePlatformNvsArea(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_NE(GetPlatformNvsArea(), nullptr);
  EXPECT_EQ(platform.WritesTo(u"GNVS_PTR"), 1u);
}

// Without the block there is no address to publish: no variable, no area.
TEST(PlatformNvsArea, FailedAllocationPublishesNothing) {
  profile::Profile profile;
  profile.faults.fail_allocation = 1;
  SimPlatform platform(profile);
  EXPECT_EQ(AllocatePlatformNvsArea(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(platform.WritesTo(u"GNVS_PTR"), 0u);
}

}  // namespace
