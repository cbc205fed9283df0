// The profiles shipped under profiles/: all of them load, the built-in default is the same text
// as profiles/default.toml, and each profile holds the machine state its name promises.
#include <algorithm>
#include <cstring>

#include "platform/efi_guids.h"
#include "profile_test_util.h"

namespace profile {
namespace {

using profile_test::ProfilesDir;
using profile_test::Slice;
using profile_test::Text;

Profile Load(const char* name) {
  return LoadProfile(ProfilesDir() / name);
}

// Compares the raw 16 bytes. An EFI_GUID has 4 + 2 + 2 + 8 bytes and so no padding that could
// differ.
bool SameGuid(const EFI_GUID& a, const EFI_GUID& b) {
  return std::memcmp(&a, &b, 16) == 0;
}

// Matches by name alone and returns the first hit, whatever its GUID, or null when there is none.
// The pointer goes into the profile's own list, so the profile must be a named object that
// outlives it, not a temporary.
const Variable* FindVariable(const Profile& p, const std::u16string& name) {
  for (const Variable& v : p.variables) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

TEST(ProfileSet, EveryProfileLoads) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ProfilesDir())) {
    if (entry.path().extension() != ".toml") continue;
    ++count;
    SCOPED_TRACE(entry.path().string());
    const Profile p = LoadProfile(entry.path());
    EXPECT_FALSE(p.name.empty());
    EXPECT_EQ(p.source, entry.path().string());
  }
  // With an empty folder the loop would check nothing and pass. A lower bound catches that and
  // still lets profiles be added.
  EXPECT_GE(count, 15u);
}

TEST(ProfileSet, BuiltInDefaultIsTheDefaultFile) {
  // Binary mode keeps line endings as they are, since the comparison is byte for byte.
  std::ifstream in(ProfilesDir() / "default.toml", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::string(DefaultProfileText()), file);
  EXPECT_EQ(DefaultProfile().source, "<built-in>");
}

TEST(ProfileSet, DefaultIsAPlausibleNotebook) {
  const Profile p = DefaultProfile();
  EXPECT_EQ(p.cmos[0xE9], 0x02);
  EXPECT_EQ(Text(p.ec.ram, 0xFA, 4), "0108");
  EXPECT_TRUE(p.ec.present);
  EXPECT_TRUE(p.ec.battery.present);
  // The date is packed with the day in the low 5 bits, the month in the next 4 and the years since
  // 1980 above them: 45 * 512 + 11 * 32 + 20 = 23412.
  EXPECT_EQ(p.ec.battery.manufacture_date, ((2025 - 1980) << 9) | (11 << 5) | 20);
  EXPECT_EQ(p.ec.battery.device_chemistry, "LION");
  // Newer-generation product data: field 26 at or above "130".
  EXPECT_GE(Text(p.product_data_second, 0x089, 3), "130");
  // Going through c_str() cuts the 21-byte slot at its first zero, so the padding is dropped.
  const std::string build_id = Text(p.product_data_first, 0x023, 21).c_str();
  EXPECT_NE(build_id.find("#D"), std::string::npos);
  EXPECT_GT(std::strlen(reinterpret_cast<const char*>(&p.product_data_first[0x038])), 0u);
  // The SMBIOS types the driver edits, each present once as the firmware core made it.
  std::vector<uint8_t> types;
  // The first byte of a structure is its type.
  for (const Bytes& s : p.smbios_structures) types.push_back(s[0]);
  for (uint8_t type : {0, 1, 2, 3, 11, 22}) {
    EXPECT_EQ(std::count(types.begin(), types.end(), type), 1) << "type " << int(type);
  }
  const Variable* setup = FindVariable(p, u"Setup");
  ASSERT_NE(setup, nullptr);
  EXPECT_TRUE(SameGuid(setup->guid, gSetupVariableGuid));
  EXPECT_EQ(setup->data.size(), 415u);
  // The size is asserted before the entries are indexed, and the checks by index also fix the
  // order of the list.
  ASSERT_EQ(p.protocols_before.size(), 5u);
  EXPECT_EQ(p.protocols_before[0].kind, "boot-script-save");
  EXPECT_EQ(p.protocols_before[1].kind, "smbios");
  EXPECT_EQ(p.protocols_before[2].kind, "acpi-support");
  EXPECT_EQ(p.protocols_before[3].kind, "smbus");
  EXPECT_EQ(p.protocols_before[4].kind, "platform-record");
  ASSERT_EQ(p.protocols_after.size(), 4u);
  EXPECT_EQ(p.protocols_after[0].kind, "legacy-region");
  EXPECT_EQ(p.protocols_after[1].kind, "acpi-ready");
  EXPECT_EQ(p.protocols_after[2].kind, "platform-data");
  EXPECT_EQ(p.protocols_after[3].kind, "marker");  // the hardware-signature trigger
  // Both FADT layouts, one FACS, the built-in DSDT as iasl compiled it.
  ASSERT_EQ(p.acpi.fadts.size(), 2u);
  EXPECT_EQ(p.acpi.fadts[0].length, 116u);
  EXPECT_EQ(p.acpi.fadts[1].length, 244u);
  EXPECT_EQ(p.acpi.facs.size(), 1u);
  ASSERT_GE(p.acpi.dsdt.size(), 36u);
  EXPECT_EQ(std::string(p.acpi.dsdt.begin(), p.acpi.dsdt.begin() + 4), "DSDT");
}

// A type missing from the table stops the test, so a new type in the default profile needs its
// length added here.
TEST(ProfileSet, DefaultSmbiosStructuresHaveTheirStandardLengths) {
  const std::map<uint8_t, uint8_t> lengths = {{0, 0x18},  {1, 0x1B},  {2, 0x0F},
                                              {3, 0x16},  {11, 0x05}, {22, 0x1A},
                                              {16, 0x17}, {17, 0x1B}, {127, 0x04}};
  const Profile p = DefaultProfile();
  for (const Bytes& s : p.smbios_structures) {
    SCOPED_TRACE(int(s[0]));
    ASSERT_TRUE(lengths.count(s[0]));
    // The second byte counts the header and formatted fields only; the strings after them are not
    // included.
    EXPECT_EQ(s[1], lengths.at(s[0]));
    // The string set after the formatted area ends in a double zero.
    ASSERT_GE(s.size(), s[1] + 2u);
    EXPECT_EQ(s[s.size() - 1], 0);
    EXPECT_EQ(s[s.size() - 2], 0);
  }
  // Type 11 holds enough strings for the driver's OEM text pieces (strings 4 to 7).
  const Bytes& oem = p.smbios_structures[4];
  // The structure is picked by position, so this guards against a changed order in the profile.
  ASSERT_EQ(oem[0], 11);
  // Each string ends in one zero and the set in one more, which the end - 1 leaves out. For "A",
  // "B" the bytes hold 3 zeros and 2 are counted.
  EXPECT_GE(std::count(oem.begin() + oem[1], oem.end() - 1, 0), 7);
}

TEST(ProfileSet, OlderProductDataHasAnOldGenerationAndAHashSku) {
  const Profile p = Load("older-product-data.toml");
  // This is a text comparison; it agrees with the numeric order because both sides have three
  // characters.
  EXPECT_LT(Text(p.product_data_second, 0x089, 3), "130");
  EXPECT_NE(Text(p.product_data_second, 0x0C4, 14).find('#'), std::string::npos);
  EXPECT_EQ(p.product_data_first[0x023], 0);  // no build identifier
}

TEST(ProfileSet, DeltaProfilesChangeWhatTheyName) {
  EXPECT_FALSE(Load("no-battery.toml").ec.battery.present);
  EXPECT_FALSE(Load("dead-ec.toml").ec.present);
  EXPECT_EQ(Load("ec-stops-answering.toml").ec.faults.stop_after_transactions, 16u);
  EXPECT_EQ(Load("ec-block-count-255.toml").ec.battery.block_count_override, 255);
  // The sixth byte is the padding zero, so nothing of a longer inherited identifier is left
  // behind.
  EXPECT_EQ(Text(Load("localization-ab2.toml").product_data_first, 0x023, 6),
            std::string("#DAB2\0", 6));

  const Profile failure = Load("cmos-failure.toml");
  ASSERT_EQ(failure.hobs.size(), 1u);
  EXPECT_TRUE(SameGuid(failure.hobs[0].name, gCmosErrorHobGuid));

  const Profile twice = Load("acpi-ready-twice.toml");
  ASSERT_EQ(twice.protocols_after.size(), 4u);
  EXPECT_EQ(twice.protocols_after[1].kind, "acpi-ready");
  EXPECT_EQ(twice.protocols_before.size(), 5u);  // kept from the default
}

TEST(ProfileSet, CmosRequestProfilesCoverEveryState) {
  struct Case {
    const char* file;
    uint8_t state;
    uint8_t ec_flag;
    uint8_t setup_92;
  };
  const Case cases[] = {
      {"cmos-request-55.toml", 0x55, 1, 0}, {"cmos-request-aa.toml", 0xAA, 0, 1},
      {"cmos-request-b0.toml", 0xB0, 1, 0}, {"cmos-request-b1.toml", 0xB1, 0, 1},
      {"cmos-request-5a.toml", 0x5A, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Profile p = Load(c.file);
    EXPECT_EQ(p.cmos[0xD5], c.state);
    // In these rows exactly one of the EC flag and Setup byte 92 is set.
    EXPECT_EQ(p.ec.ram[0xF9], c.ec_flag);
    const Variable* setup = FindVariable(p, u"Setup");
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->data.size(), 415u);
    EXPECT_EQ(setup->data[92], c.setup_92);
    // FindVariable stops at the first match, so a second Setup left over from the included profile
    // would go unseen without this count.
    EXPECT_EQ(std::count_if(p.variables.begin(), p.variables.end(),
                            [](const Variable& v) { return v.name == u"Setup"; }),
              1);
  }
}

TEST(ProfileSet, TwoBootProfileClearsTheEcFlagInBootTwo) {
  const Profile p = Load("two-boot-ec-flag.toml");
  EXPECT_EQ(p.cmos[0xD5], 0x55);  // from the included request profile
  EXPECT_EQ(p.ec.ram[0xF9], 1);
  ASSERT_EQ(p.boot_overrides.size(), 1u);
  EXPECT_EQ(p.boot_overrides[0].boot, 2);
  // Comparing the whole map shows that boot 2 changes this one byte, from the 1 checked above to
  // 0, and no other.
  EXPECT_EQ(p.boot_overrides[0].ec_ram, (std::map<uint8_t, uint8_t>{{0xF9, 0}}));
  EXPECT_FALSE(p.boot_overrides[0].battery.has_value());
}

}  // namespace
}  // namespace profile
