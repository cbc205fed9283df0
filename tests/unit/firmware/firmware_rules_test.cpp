/*
 * Checks two firmware rules without booting a simulated firmware: which variable names are
 * accepted under a GUID, and how far a legacy region Lock call reaches. Both tests are table
 * driven, so a new case is one more row. The name check is a direct call; locking goes through the
 * protocol, and its effect is read back from the segments object that the region was built on.
 */
#include <gtest/gtest.h>

#include "platform/efi_guids.h"
#include "firmware/legacy_region.h"
#include "firmware/variable_names.h"

namespace {

using Lock = profile::FirmwareRules::LegacyLock;

TEST(VariableNames, OnlyUefiNamesUnderTheGlobalGuidWhenTheRuleSaysSo) {
  profile::FirmwareRules uefi;
  uefi.uefi_global_names_only = true;
  uefi.global_name_exceptions = {u"OEMDeviceStatus"};
  const profile::FirmwareRules any;
  // Boot00af is refused for its lower-case hex digits and Boot001 for having three digits instead
  // of four. CMOSErrorFlag is refused only under the global GUID.
  struct Case {
    const char16_t* name;
    bool global_guid;
    bool accepted;
  } cases[] = {
      {u"CMOSErrorFlag", true, false},  {u"Boot0001", true, true},
      {u"Driver00AF", true, true},      {u"Boot00af", true, false},
      {u"Boot001", true, false},        {u"PlatformLang", true, true},
      {u"OEMDeviceStatus", true, true}, {u"CMOSErrorFlag", false, true},
  };
  for (const Case& c : cases) {
    const EFI_GUID& guid = c.global_guid ? gEfiGlobalVariableGuid : gSetupVariableGuid;
    EXPECT_EQ(sim::AcceptsVariableName(uefi, c.name, guid), c.accepted)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_TRUE(sim::AcceptsVariableName(any, c.name, guid));
  }
}

struct LockCase {
  Lock unit;
  uint32_t start, length;
  uint32_t locked_first, locked_end;  // what ends up locked
  uint32_t granularity;
};

TEST(LegacyRegionLock, BytesOrWholeShadowBlocks) {
  // Shadow blocks widen a range outwards: 0xE4100 with length 0x10 locks the whole 0x4000 block
  // from 0xE4000 to 0xE8000.
  const LockCase cases[] = {
      {Lock::kBytes, 0xFFFC0, 0x40, 0xFFFC0, 0x100000, 1},
      {Lock::kShadowBlocks, 0xFFFC0, 0x40, 0xF0000, 0x100000, 0x10000},
      {Lock::kShadowBlocks, 0xE4100, 0x10, 0xE4000, 0xE8000, 0x4000},
      {Lock::kShadowBlocks, 0xEFFF0, 0x20, 0xEC000, 0x100000, 0x10000},  // into the F segment
  };
  for (const LockCase& c : cases) {
    sim::LegacySegments segments;
    sim::LegacyRegion region(segments, c.unit);
    UINT32 granularity = 0;
    ASSERT_EQ(region.protocol()->Lock(region.protocol(), c.start, c.length, &granularity),
              EFI_SUCCESS);
    EXPECT_EQ(granularity, c.granularity) << std::hex << c.start;
    EXPECT_TRUE(segments.IsRangeLocked(c.locked_first, c.locked_end - c.locked_first));
    EXPECT_FALSE(segments.IsLocked(c.locked_first - 1)) << std::hex << c.start;
    // The byte after the range is checked only when the range ends below 0x100000.
    EXPECT_FALSE(c.locked_end < 0x100000 && segments.IsLocked(c.locked_end));
    region.protocol()->UnLock(region.protocol(), c.start, c.length, &granularity);
    EXPECT_FALSE(segments.IsLocked(c.locked_first));
  }
}

}  // namespace
