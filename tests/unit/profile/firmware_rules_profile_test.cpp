/*
 * Parses small TOML texts held in memory and checks the firmware rules and address decoding
 * settings that come out. The first test compares an empty text with one that moves each setting
 * away from its default; the second feeds one bad value at a time and matches part of the thrown
 * message.
 */
#include <gtest/gtest.h>

#include "profile/profile.h"

namespace {

// An empty text is a valid profile, so it shows the defaults. The second text gives each of those
// five settings another value, so a key that is accepted but not stored fails here.
TEST(FirmwareRulesProfile, KeysAreReadAndDefaultsKeepTheOldMachine) {
  const profile::Profile plain = profile::ParseProfile("", "plain.toml");
  EXPECT_FALSE(plain.firmware.uefi_global_names_only);
  EXPECT_EQ(plain.firmware.legacy_lock, profile::FirmwareRules::LegacyLock::kBytes);
  EXPECT_TRUE(plain.decoding.cmos_upper_bank);
  EXPECT_TRUE(plain.decoding.pci_window);
  EXPECT_EQ(plain.decoding.unassigned_memory, 0xFF);

  const profile::Profile ovmf = profile::ParseProfile(R"(
[machine]
cmos_upper_bank = false
pci_window = false
unassigned_memory = 0x00
[firmware]
global_variable_names = "uefi"
global_variable_exceptions = ["OEMDeviceStatus", "BTModuleID"]
legacy_region_lock = "shadow-blocks"
)",
                                                      "ovmf.toml");
  EXPECT_TRUE(ovmf.firmware.uefi_global_names_only);
  EXPECT_EQ(ovmf.firmware.global_name_exceptions,
            (std::vector<std::u16string>{u"OEMDeviceStatus", u"BTModuleID"}));
  EXPECT_EQ(ovmf.firmware.legacy_lock, profile::FirmwareRules::LegacyLock::kShadowBlocks);
  EXPECT_FALSE(ovmf.decoding.cmos_upper_bank);
  EXPECT_FALSE(ovmf.decoding.pci_window);
  EXPECT_EQ(ovmf.decoding.unassigned_memory, 0x00);
}

TEST(FirmwareRulesProfile, MalformedValuesAreRefusedWithTheirKey) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[firmware]\nglobal_variable_names = \"ovmf\"\n",
       "firmware.global_variable_names: unknown value \"ovmf\""},
      {"[firmware]\nlegacy_region_lock = 64\n", "firmware.legacy_region_lock"},
      {"[firmware]\nglobal_variable_exceptions = [\"\"]\n",
       "firmware.global_variable_exceptions[0]"},
      {"[firmware]\nglobal_variable_exception = []\n", "unknown key"},
      {"[machine]\nunassigned_memory = 256\n", "machine.unassigned_memory"},
      {"[machine]\ncmos_upper_bank = 0\n", "machine.cmos_upper_bank"},
  };
  // ADD_FAILURE lets the loop go on to the remaining cases. The values sit just outside what is
  // allowed: 256 is one more than a byte holds, and 0 is an integer where a boolean is wanted.
  for (const auto& c : cases) {
    try {
      profile::ParseProfile(c.text, "bad.toml");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const profile::ProfileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
