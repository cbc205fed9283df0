// "CMOSErrorFlag" from the CMOS-error HOB, and the defaults written when it is set.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/efi_guids.h"
#include "setup/setup_hooks.h"
#include "support/sim_platform.h"

using testing_support::MakeVariable;
using testing_support::Poke;
using testing_support::SimPlatform;

namespace {

// Describes small simulated boots, runs the two CMOS-error hooks on them and compares the
// variables they leave behind. A Machine is turned into a profile of HOBs and stored variables,
// and a SimPlatform is built from that profile. The platform has to exist before a hook is called,
// since the hooks are mostly given null arguments and still act on it. The hooks share state
// through the "CMOSErrorFlag" variable: the first one writes it and the second one acts on it, so
// they run in that order.
constexpr EFI_GUID kOtherHobGuid = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// Copies the value in the host's byte order, so on a little-endian machine 0x101 becomes 01 01 00
// 00. Comparing a variable with the result therefore checks its four-byte size as well as its
// value.
std::vector<uint8_t> Word(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// The added 1 keeps the terminating NUL, which is part of the stored variable: "eng" gives four
// bytes.
std::vector<uint8_t> Text(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text) + 1);
}

// Type 4 is the GUID extension HOB, the kind that is identified by its name. The payload is
// filler, as the expected flags depend on which GUID is present.
profile::Hob GuidHob(const EFI_GUID& guid) {
  profile::Hob hob;
  hob.type = 4;
  hob.name = guid;
  hob.data = {1, 2, 3, 4};
  return hob;
}

// The defaults describe a boot with no HOB of interest and no earlier flag, so a case names just
// the members in which it differs.
struct Machine {
  bool cmos_error_hob = false;
  bool other_hob = false;
  std::optional<std::vector<uint8_t>> earlier_flag{};
  const char* localization = "UUZ";  // field 5 of older product data
};

profile::Profile MakeProfile(const Machine& m) {
  profile::Profile profile;
  profile.product_data_second.assign(4096, 0);
  Poke(profile.product_data_second, 0x089, "129");
  // This string selects the language defaults: "AB2" is expected to give "zho" and "zh-chs", and
  // the default "UUZ" gives "eng" and "en-US".
  Poke(profile.product_data_second, 0x094, m.localization);
  // The unrelated HOB goes in first, so with both present the walk has to step over a HOB that
  // does not match before it finds the right one.
  if (m.other_hob) profile.hobs.push_back(GuidHob(kOtherHobGuid));
  if (m.cmos_error_hob) profile.hobs.push_back(GuidHob(gCmosErrorHobGuid));
  // Attribute 0x2 is boot-service access without the non-volatile bit, so this is a flag left by
  // something earlier in the same boot, not one kept from a previous boot.
  if (m.earlier_flag) {
    profile.variables.push_back(
        MakeVariable(u"CMOSErrorFlag", gEfiGlobalVariableGuid, 0x2, *m.earlier_flag));
  }
  // Defaults that a CMOS error replaces.
  profile.variables.push_back(MakeVariable(u"Lang", gEfiGlobalVariableGuid, 0x7, Text("fra")));
  // A little-endian 16-bit 5. It is not zero, so that the {0, 0} expected after a CMOS error can
  // only come from a rewrite.
  profile.variables.push_back(MakeVariable(u"Timeout", gEfiGlobalVariableGuid, 0x7, {5, 0}));
  return profile;
}

// The order matters: the defaults hook works from the stored flag, so run first it would miss a
// CMOS error reported only by the HOB.
void RunBothHooks(SimPlatform& platform) {
  EFI_HANDLE image = platform.firmware().ImageHandle();
  EFI_SYSTEM_TABLE* table = platform.firmware().SystemTable();
  EXPECT_EQ(SetCmosErrorFlag(image, table), EFI_SUCCESS);
  EXPECT_EQ(ApplyCmosErrorDefaults(image, table), EFI_SUCCESS);
}

struct FlagCase {
  const char* name;
  Machine machine;
  uint32_t flag;
};

TEST(SetCmosErrorFlag, PublishesTheFlagInEveryBoot) {
  // The HOB contributes bit 0 and the earlier bits are kept, so 0x100 with the HOB gives 0x100 | 1
  // = 0x101. An earlier value of eight bytes does not fit the four-byte flag; it counts as 0 and
  // is replaced by a four-byte 0.
  const FlagCase cases[] = {
      {"no HOB", {}, 0},
      {"CMOS-error HOB", {.cmos_error_hob = true}, 1},
      {"another HOB only", {.other_hob = true}, 0},
      {"CMOS-error HOB after another", {.cmos_error_hob = true, .other_hob = true}, 1},
      {"earlier flag kept", {.earlier_flag = Word(0x100)}, 0x100},
      {"earlier flag and HOB", {.cmos_error_hob = true, .earlier_flag = Word(0x100)}, 0x101},
      {"unreadable earlier flag", {.earlier_flag = std::vector<uint8_t>(8, 0xFF)}, 0},
  };
  for (const FlagCase& c : cases) {
    SimPlatform platform(MakeProfile(c.machine));
    EXPECT_EQ(SetCmosErrorFlag(nullptr, nullptr), EFI_SUCCESS) << c.name;
    std::vector<uint8_t> data;
    uint32_t attributes = 0;
    // The variable must exist even when the flag is 0, so a missing variable fails the case
    // instead of passing for a clear flag.
    ASSERT_TRUE(platform.ReadVariable(u"CMOSErrorFlag", gEfiGlobalVariableGuid, &data, &attributes))
        << c.name;
    EXPECT_EQ(data, Word(c.flag)) << c.name;
    EXPECT_EQ(attributes, 0x2u) << c.name;
  }
}

TEST(SetCmosErrorFlag, WithoutAHobListWritesTheFlagAsRead) {
  SimPlatform platform(MakeProfile({.cmos_error_hob = true}));
  // Installing a null table removes the entry for that GUID. The profile does hold a CMOS-error
  // HOB, so the 0 expected below shows that the flag came from the variable alone.
  ASSERT_EQ(platform.firmware().InstallConfigurationTable(gEfiHobListGuid, nullptr), EFI_SUCCESS);
  SetCmosErrorFlag(nullptr, nullptr);
  std::vector<uint8_t> data;
  ASSERT_TRUE(platform.ReadVariable(u"CMOSErrorFlag", gEfiGlobalVariableGuid, &data));
  EXPECT_EQ(data, Word(0));
}

// HOB bytes placed as written: a header with the given type and length, then the rest.
profile::Hob RawHob(uint16_t type, uint16_t length, const EFI_GUID* name, size_t data_bytes) {
  // The header takes 8 bytes and the GUID 16, so a named HOB with 8 data bytes occupies 32. The
  // length argument goes into the header unchecked, which lets a case claim more or less than is
  // really there.
  const size_t head = 8 + (name != nullptr ? sizeof(EFI_GUID) : 0);
  profile::Hob hob;
  hob.raw = true;
  hob.data.assign(head + data_bytes, 0xAB);
  std::memcpy(&hob.data[0], &type, 2);
  std::memcpy(&hob.data[2], &length, 2);
  std::memset(&hob.data[4], 0, 4);
  if (name != nullptr) std::memcpy(&hob.data[8], name, sizeof(EFI_GUID));
  return hob;
}

// Malformed lists as the earlier phases might hand them over. The walk keeps to the list's
// extent, which the hand-off HOB gives: a CMOS-error HOB counts only when it lies wholly inside
// the list, and nothing past the list is read (the sanitizer build reports any such read, since
// the bytes after the list are not addressable).
TEST(SetCmosErrorFlag, ReadsTheHobListOnlyInsideItsExtent) {
  struct Case {
    const char* name;
    std::vector<profile::Hob> hobs;
    bool end_hob;
    uint32_t flag;
  };
  // The first HOB claims 32 bytes and has 32, so it ends exactly at the list's end and counts.
  // With 64 claimed and 32 present it does not. A length of 0 gives the walk no way to advance, so
  // it has to stop there, and the well-formed CMOS-error HOB behind it is not counted.
  const Case cases[] = {
      {"no end-of-list HOB, the CMOS-error HOB last",
       {RawHob(4, 32, &gCmosErrorHobGuid, 8)},
       false,
       1},
      {"no end-of-list HOB, other HOBs only",
       {RawHob(3, 16, nullptr, 8), RawHob(4, 24, &kOtherHobGuid, 0)},
       false,
       0},
      {"the CMOS-error HOB runs past the end", {RawHob(4, 64, &gCmosErrorHobGuid, 8)}, false, 0},
      {"another HOB runs past the end", {RawHob(3, 0x100, nullptr, 8)}, false, 0},
      {"the end-of-list HOB cut short",
       {RawHob(3, 16, nullptr, 8), profile::Hob{.data = {0xFF, 0xFF, 0x08, 0x00}, .raw = true}},
       false,
       0},
      {"a HOB of length 0",
       {RawHob(3, 0, nullptr, 0), RawHob(4, 32, &gCmosErrorHobGuid, 8)},
       true,
       0},
  };
  for (const Case& c : cases) {
    profile::Profile profile = MakeProfile({});
    profile.hobs = c.hobs;
    // Without the end-of-list HOB, the extent is the only thing that can stop the walk.
    profile.hob_list_end = c.end_hob;
    SimPlatform platform(profile);
    EXPECT_EQ(SetCmosErrorFlag(nullptr, nullptr), EFI_SUCCESS) << c.name;
    std::vector<uint8_t> data;
    ASSERT_TRUE(platform.ReadVariable(u"CMOSErrorFlag", gEfiGlobalVariableGuid, &data)) << c.name;
    EXPECT_EQ(data, Word(c.flag)) << c.name;
  }
}

TEST(ApplyCmosErrorDefaults, WritesNothingWithoutTheFlag) {
  SimPlatform platform(MakeProfile({}));
  RunBothHooks(platform);
  std::vector<uint8_t> data;
  ASSERT_TRUE(platform.ReadVariable(u"Lang", gEfiGlobalVariableGuid, &data));
  EXPECT_EQ(data, Text("fra"));
  // The profile stores neither this variable nor the engine state, so finding either would mean
  // the hook had written it.
  EXPECT_FALSE(platform.ReadVariable(u"PlatformLang", gEfiGlobalVariableGuid, &data));
  EXPECT_FALSE(platform.ReadVariable(u"OXEKQRSetup", gSetupEngineStateGuid, &data));
  EXPECT_EQ(platform.WritesTo(u"Timeout"), 0u);
}

struct DefaultsCase {
  const char* name;
  Machine machine;
  const char* lang;
  const char* platform_lang;
};

TEST(ApplyCmosErrorDefaults, RewritesLanguageTimeoutAndEngineState) {
  // The cases with 0x100 leave bit 0 clear and still expect the defaults: the hook acts on a flag
  // set by another component too, not just on the HOB's bit.
  const DefaultsCase cases[] = {
      {"HOB, other localization", {.cmos_error_hob = true}, "eng", "en-US"},
      {"HOB, AB2", {.cmos_error_hob = true, .localization = "AB2"}, "zho", "zh-chs"},
      {"flag 0x100 from another component", {.earlier_flag = Word(0x100)}, "eng", "en-US"},
      {"flag 0x100, AB2", {.earlier_flag = Word(0x100), .localization = "AB2"}, "zho", "zh-chs"},
  };
  for (const DefaultsCase& c : cases) {
    SimPlatform platform(MakeProfile(c.machine));
    RunBothHooks(platform);
    std::vector<uint8_t> data;
    uint32_t attributes = 0;
    ASSERT_TRUE(platform.ReadVariable(u"Lang", gEfiGlobalVariableGuid, &data, &attributes));
    EXPECT_EQ(data, Text(c.lang)) << c.name;
    EXPECT_EQ(data.size(), 4u) << c.name;
    EXPECT_EQ(attributes, 0x7u) << c.name;
    ASSERT_TRUE(platform.ReadVariable(u"PlatformLang", gEfiGlobalVariableGuid, &data, &attributes));
    EXPECT_EQ(data, Text(c.platform_lang)) << c.name;
    EXPECT_EQ(attributes, 0x7u) << c.name;
    ASSERT_TRUE(platform.ReadVariable(u"Timeout", gEfiGlobalVariableGuid, &data, &attributes));
    EXPECT_EQ(data, (std::vector<uint8_t>{0, 0})) << c.name;
    EXPECT_EQ(attributes, 0x7u) << c.name;
    ASSERT_TRUE(platform.ReadVariable(u"OXEKQRSetup", gSetupEngineStateGuid, &data, &attributes));
    // The state is 65 bytes, all zero but the last. Comparing the whole vector also catches a
    // wrong size or a stray byte.
    std::vector<uint8_t> state(65, 0);
    state[64] = 1;
    EXPECT_EQ(data, state) << c.name;
    EXPECT_EQ(attributes, 0x7u) << c.name;
  }
}

TEST(ApplyCmosErrorDefaults, AFailedWriteDoesNotStopTheOthers) {
  // The flag is stored by the profile instead of by SetCmosErrorFlag, whose own write would use up
  // the single failure injected below.
  SimPlatform platform(MakeProfile({.earlier_flag = Word(1)}));
  platform.firmware().faults().FailNth(sim::Faults::kSetVariable, 1);  // "Lang"
  EXPECT_EQ(ApplyCmosErrorDefaults(nullptr, nullptr), EFI_SUCCESS);
  std::vector<uint8_t> data;
  ASSERT_TRUE(platform.ReadVariable(u"Lang", gEfiGlobalVariableGuid, &data));
  EXPECT_EQ(data, Text("fra"));
  EXPECT_TRUE(platform.ReadVariable(u"PlatformLang", gEfiGlobalVariableGuid, &data));
  ASSERT_TRUE(platform.ReadVariable(u"Timeout", gEfiGlobalVariableGuid, &data));
  EXPECT_EQ(data, (std::vector<uint8_t>{0, 0}));
  EXPECT_TRUE(platform.ReadVariable(u"OXEKQRSetup", gSetupEngineStateGuid, &data));
}

}  // namespace
