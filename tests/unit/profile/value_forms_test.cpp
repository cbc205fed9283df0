// The value forms of the other sections: variables, CMOS and EC RAM maps, battery dates,
// SMBIOS structures, protocols and boot overrides.
#include <cstring>

#include "platform/efi_guids.h"
#include "profile_test_util.h"

namespace profile {
namespace {

using profile_test::Slice;

Profile Parse(const std::string& text) {
  return ParseProfile(text, "forms.toml");
}

bool SameGuid(const EFI_GUID& a, const EFI_GUID& b) {
  // An EFI_GUID is 4 + 2 + 2 + 8 bytes with no padding, so comparing all 16 bytes compares exactly
  // the fields.
  return std::memcmp(&a, &b, 16) == 0;
}

TEST(Variables, DataFormsAndGuids) {
  const Profile p = Parse(R"(
[[variables]]
name = "Setup"
guid = "setup"
size = 415
bytes = { 88 = 1, 97 = [4, 0] }

[[variables]]
name = "Lang"
guid = "{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}"
attributes = 0x3
data = "65 6E 67 00"

[[variables]]
name = "Pad"
guid = "oem"
data = "AA BB"
size = 4
bytes = { 3 = "Z" }
)");
  ASSERT_EQ(p.variables.size(), 3u);
  const Variable& setup = p.variables[0];
  EXPECT_EQ(setup.name, u"Setup");
  EXPECT_TRUE(SameGuid(setup.guid, gSetupVariableGuid));
  EXPECT_EQ(setup.attributes, 0x7u);  // the default
  // With no data given, size alone makes 415 zero bytes, and bytes then writes into them by index:
  // 88 gets 1, the list at 97 fills 97 and 98, and the last index, 414, stays 0.
  ASSERT_EQ(setup.data.size(), 415u);
  EXPECT_EQ(setup.data[88], 1);
  EXPECT_EQ(Slice(setup.data, 97, 2), (Bytes{4, 0}));
  EXPECT_EQ(setup.data[414], 0);

  const Variable& lang = p.variables[1];
  // A GUID written out in braces has to give the same value as the known constant, just as the
  // short names of the other two variables do.
  EXPECT_TRUE(SameGuid(lang.guid, gEfiGlobalVariableGuid));
  EXPECT_EQ(lang.attributes, 0x3u);
  EXPECT_EQ(lang.data, (Bytes{'e', 'n', 'g', 0}));

  EXPECT_TRUE(SameGuid(p.variables[2].guid, gOemVariableGuid));
  // The three keys build on each other: data gives AA BB, size 4 extends it with zeros, and bytes
  // puts the character Z at index 3, the last one that fits.
  EXPECT_EQ(p.variables[2].data, (Bytes{0xAA, 0xBB, 0, 'Z'}));
}

TEST(Variables, NonAsciiNamesBecomeUcs2) {
  // The doubled backslashes leave the escapes for the TOML parser to decode. Each of the two
  // letters takes two bytes in UTF-8 but must end up as one 16-bit unit of the name.
  const Profile p =
      Parse("[[variables]]\nname = \"Gr\\u00FC\\u00DFe\"\nguid = \"global\"\ndata = \"01\"\n");
  EXPECT_EQ(p.variables[0].name, u"Gr\u00FC\u00DFe");
}

TEST(MachineState, CmosEcRamAndBattery) {
  const Profile p = Parse(R"(
[machine]
straps = 0x18
[cmos]
raw = "01 02 03"
0x02 = 0x09
0xE9 = 0x02
[ec.ram]
0xFA = "0105"
0x44 = 0x10
[ec.battery]
serial = 7
manufacture_date = 2015-03-07
device_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
[rtc]
hours = 23
[pm_timer]
port = 0
)");
  EXPECT_EQ(p.straps, 0x18);
  // Single addresses win over raw: it sets 1, 2, 3 from address 0, then the key 0x02 replaces the
  // 3 with 9.
  EXPECT_EQ(Slice(p.cmos, 0, 3), (Bytes{1, 2, 9}));
  EXPECT_EQ(p.cmos[0xE9], 0x02);
  // Text in EC RAM is stored as its characters, not read as hex the way a variable's data is, so
  // "0105" takes four bytes, 0xFA to 0xFD.
  EXPECT_EQ(Slice(p.ec.ram, 0xFA, 4), (Bytes{'0', '1', '0', '5'}));
  EXPECT_EQ(p.ec.ram[0x44], 0x10);
  EXPECT_EQ(p.ec.battery.serial_number, 7);
  // The date is packed as (year - 1980) * 512 + month * 32 + day: 35 * 512 + 3 * 32 + 7 = 18023,
  // which is 0x4667.
  EXPECT_EQ(p.ec.battery.manufacture_date, 0x4667);
  EXPECT_EQ(p.ec.battery.device_name.size(), 32u);
  EXPECT_EQ(p.rtc.hours, 23);
  EXPECT_EQ(p.pm_timer.port, 0);
  EXPECT_EQ(p.pm_timer.width, 32) << "a profile without a width gets the 32-bit timer";
  EXPECT_FALSE(p.pm_timer.stuck);
}

TEST(MachineState, BatteryDateForms) {
  // One date in four spellings: a quoted string, TOML's own date type, and the packed number in
  // hex and in decimal. The last two are taken as already packed.
  for (const char* form : {"\"2015-03-07\"", "2015-03-07", "0x4667", "18023"}) {
    SCOPED_TRACE(form);
    const Profile p = Parse(std::string("[ec.battery]\nmanufacture_date = ") + form + "\n");
    EXPECT_EQ(p.ec.battery.manufacture_date, 0x4667);
  }
}

TEST(Smbios, StructuresAreHeaderFormattedAreaAndStrings) {
  const Profile p = Parse(R"(
[[smbios.structures]]
type = 1
handle = 0x0102
data = "01 02"
strings = ["A", "BB"]

[[smbios.structures]]
type = 127
handle = 0xFEFF
)");
  ASSERT_EQ(p.smbios_structures.size(), 2u);
  // The length byte counts the 4-byte header and the data but not the strings: 4 + 2 = 6. The
  // handle is stored low byte first, each string ends in a zero, and one more zero closes the set.
  EXPECT_EQ(p.smbios_structures[0], (Bytes{1, 6, 0x02, 0x01, 1, 2, 'A', 0, 'B', 'B', 0, 0}));
  // Without data the length is the bare header, 4, and without strings the structure still ends in
  // two zeros.
  EXPECT_EQ(p.smbios_structures[1], (Bytes{127, 4, 0xFF, 0xFE, 0, 0}));
  EXPECT_TRUE(p.smbios_dump.empty());
}

TEST(Smbios, DumpPathIsResolvedFromTheProfileFolder) {
  profile_test::TempFolder folder;
  folder.Write("core.bin", std::string(64, '\0'));
  const auto file = folder.Write("p.toml", "[smbios]\ndump = \"core.bin\"\n");
  const Profile p = LoadProfile(file);
  // Only the path is kept in the profile, joined to the folder of p.toml; the structures list is
  // not filled from the dump.
  EXPECT_EQ(p.smbios_dump, (folder.path() / "core.bin").string());
  EXPECT_TRUE(p.smbios_structures.empty());
}

TEST(Firmware, ProtocolsHobsBootAndFaults) {
  const Profile p = Parse(R"(
[protocols]
before = ["smbios", "{45965BCF-74DC-4E65-97DE-356378193AD1}"]
after = ["acpi-ready", "hardware-signature", "s3-save-state"]
[[hobs]]
guid = "cmos-error"
data = "DE AD"
[boot]
ready_to_boot_signals = 2
legacy_boot = true
[faults]
fail_allocation = 3
fail_set_variable = 4
)");
  ASSERT_EQ(p.protocols_before.size(), 2u);
  // An entry given as a bare GUID becomes a marker, and ends up the same as the name
  // "hardware-signature" in the other list.
  EXPECT_EQ(p.protocols_before[1].kind, "marker");
  EXPECT_TRUE(SameGuid(p.protocols_before[1].guid, gHardwareSignatureTriggerGuid));
  ASSERT_EQ(p.protocols_after.size(), 3u);
  EXPECT_EQ(p.protocols_after[1].kind, "marker");
  EXPECT_TRUE(SameGuid(p.protocols_after[1].guid, gHardwareSignatureTriggerGuid));
  EXPECT_EQ(p.protocols_after[2].kind, "s3-save-state");
  ASSERT_EQ(p.hobs.size(), 1u);
  // Type 4 is the GUID extension HOB, which follows from giving a guid instead of raw bytes.
  EXPECT_EQ(p.hobs[0].type, 4);
  EXPECT_TRUE(SameGuid(p.hobs[0].name, gCmosErrorHobGuid));
  EXPECT_EQ(p.hobs[0].data, (Bytes{0xDE, 0xAD}));
  EXPECT_FALSE(p.hobs[0].raw);
  // The profile has no hob_list section, so this is the default; the next test turns it off.
  EXPECT_TRUE(p.hob_list_end);
  EXPECT_EQ(p.ready_to_boot_signals, 2u);
  EXPECT_TRUE(p.legacy_boot);
  // The two counts differ so that a mix-up of the fields would show.
  EXPECT_EQ(p.faults.fail_allocation, 3u);
  EXPECT_EQ(p.faults.fail_set_variable, 4u);
}

TEST(Firmware, RawHobsAndAListWithoutItsEnd) {
  const Profile p = Parse(R"(
[[hobs]]
raw = "04 00 30 00 00 00 00 00"
[[hobs]]
guid = "cmos-error"
[hob_list]
end = false
)");
  ASSERT_EQ(p.hobs.size(), 2u);
  EXPECT_TRUE(p.hobs[0].raw);
  // Raw bytes are kept as written, header included: the length field says 0x30 while only 8 bytes
  // are given, and it is not corrected.
  EXPECT_EQ(p.hobs[0].data, (Bytes{0x04, 0x00, 0x30, 0x00, 0, 0, 0, 0}));
  EXPECT_FALSE(p.hobs[1].raw);
  EXPECT_FALSE(p.hob_list_end);
}

TEST(Firmware, PciHeaderFieldsAndOverrides) {
  const Profile p = Parse(R"(
[[pci]]
bus = 0
device = 3
function = 1
vendor_id = 0x1022
device_id = 0x1633
class_code = 0x060400
secondary_bus = 2
bytes = { 0x40 = [0xAA, 0xBB] }
)");
  ASSERT_EQ(p.pci_devices.size(), 1u);
  const PciDevice& d = p.pci_devices[0];
  EXPECT_EQ(d.device, 3);
  EXPECT_EQ(d.function, 1);
  // Configuration space is little-endian: vendor 0x1022 gives 22 10 at offset 0, device 0x1633
  // gives 33 16 at offset 2.
  EXPECT_EQ(Slice(d.config, 0, 4), (Bytes{0x22, 0x10, 0x33, 0x16}));
  // The class code takes three bytes from offset 9, lowest first: interface 00, subclass 04, base
  // class 06, a PCI-to-PCI bridge.
  EXPECT_EQ(Slice(d.config, 9, 3), (Bytes{0x00, 0x04, 0x06}));
  // Offset 0x19 is the secondary bus number in a bridge's header.
  EXPECT_EQ(d.config[0x19], 2);
  EXPECT_EQ(Slice(d.config, 0x40, 2), (Bytes{0xAA, 0xBB}));
}

TEST(BootOverride, BatteryStartsFromTheProfileBattery) {
  const Profile p = Parse(R"(
[ec.battery]
serial = 100
device_name = "Main"
[[boot_override]]
boot = 3
ec_ram = { 0xF9 = 0, 0xFA = "0109" }
battery = { serial = 200 }
[[boot_override]]
boot = 2
)");
  ASSERT_EQ(p.boot_overrides.size(), 2u);
  // The profile lists boot 3 before boot 2, so the overrides must have been sorted.
  EXPECT_EQ(p.boot_overrides[0].boot, 2);  // in boot order
  const BootOverride& third = p.boot_overrides[1];
  EXPECT_EQ(third.ec_ram.at(0xF9), 0);
  // The text "0109" starts at 0xFA, so its fourth character falls on 0xFD.
  EXPECT_EQ(third.ec_ram.at(0xFD), '9');
  ASSERT_TRUE(third.battery.has_value());
  // The override names only the serial, so the device name comes from the profile's battery, and
  // that battery keeps its own serial of 100.
  EXPECT_EQ(third.battery->serial_number, 200);
  EXPECT_EQ(third.battery->device_name, "Main");
  EXPECT_EQ(p.ec.battery.serial_number, 100);
}

}  // namespace
}  // namespace profile
