// Bad profiles are refused as a whole, each error naming the file, the key and the problem.
#include "profile_test_util.h"

namespace profile {
namespace {

// One text that must be refused, with what its error has to say. The text is an owning string
// because UsbPath builds some of them at run time; key is matched as a prefix and problem as a
// substring, so an entry may pin only the part that matters.
struct BadCase {
  std::string toml;
  const char* key;
  const char* problem;  // a piece of the message
};

// A USB device whose path is an ACPI node and then `node`.
std::string UsbPath(const std::string& node) {
  // The ACPI node in front is well formed, so the error has to come from the node under test and
  // has to carry its position, path[1]. This also shows that nodes after the first are checked.
  return "[[usb]]\nvendor = 1\nproduct = 1\npath = [{ node = \"acpi\", hid = 0x0A0341D0, uid = 0 "
         "}, " +
         node + "]\n";
}

// Some entries depend on arithmetic. The text 108 at 0xFE needs bytes 0xFE, 0xFF and 0x100, one
// past the EC RAM. Decimal 233 is 0xE9, so two spellings name one CMOS byte. A generation of three
// characters at 0x089 covers 0x08A, and vendor_id covers configuration bytes 0 and 1. The long
// GUID in the variable pair is the one that global stands for. Device path lengths are low byte
// first: 08 00 is 8, 00 01 is 256, and a length of 4 is refused too when the node has 6 bytes.
const BadCase kBadProfiles[] = {
    // Unknown keys, at every level.
    {"[machine]\nnmae = \"x\"\n", "machine.nmae", "unknown key"},
    {"[ec.battery]\nserail = 1\n", "ec.battery.serail", "unknown key"},
    {"[bogus]\n", "bogus", "unknown key"},
    {"[product_data.second]\nserial = \"x\"\n", "product_data.second.serial", "unknown key"},
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\ndata = \"00\"\nattribs = 7\n",
     "variables[0].attribs", "unknown key"},
    // Types and ranges.
    {"[machine]\nstraps = 256\n", "machine.straps", "out of range 0..255"},
    {"[machine]\nstraps = \"3\"\n", "machine.straps", "expected an integer, got a string"},
    {"[ec.battery]\nserial = \"1234\"\n", "ec.battery.serial", "expected an integer"},
    {"[ec.battery]\nserial = 65536\n", "ec.battery.serial", "out of range"},
    {"[ec.battery]\npresent = 1\n", "ec.battery.present", "expected true or false"},
    {"[ec.battery]\nmanufacture_date = \"2015-13-01\"\n", "ec.battery.manufacture_date",
     "month must be 1..12"},
    {"[ec.battery]\nmanufacture_date = \"March 2015\"\n", "ec.battery.manufacture_date",
     "YYYY-MM-DD"},
    {"[ec.battery]\nblock_count_override = 300\n", "ec.battery.block_count_override",
     "out of range"},
    {"[rtc]\nmonth = 0\n", "rtc.month", "out of range 1..12"},
    {"[pm_timer]\nwidth = 16\n", "pm_timer.width", "24 or 32"},
    {"[cmos]\n0x100 = 1\n", "cmos.0x100", "beyond the end"},
    {"[cmos]\n0xE9 = 0x102\n", "cmos.0xE9", "out of range 0..255"},
    {"[cmos]\nE9 = 2\n", "cmos.E9", "not an offset"},
    {"[ec.ram]\n0xFE = \"108\"\n", "ec.ram.0xFE", "run past the end"},
    // Hex, GUIDs and slots.
    {"[cmos]\nraw = \"0G\"\n", "cmos.raw", "bad hex"},
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\ndata = \"123\"\n", "variables[0].data",
     "odd number of digits"},
    {"[[variables]]\nname = \"A\"\nguid = \"{8BE4DF61-93CA-11D2-AA0D}\"\ndata = \"00\"\n",
     "variables[0].guid", "bad GUID"},
    {"[[variables]]\nname = \"A\"\nguid = \"globl\"\ndata = \"00\"\n", "variables[0].guid",
     "one of global, setup"},
    {"[[hobs]]\nguid = \"cmos-eror\"\n", "hobs[0].guid", "bad GUID"},
    {"[[hobs]]\nraw = \"04 00\"\nguid = \"cmos-error\"\n", "hobs[0].raw", "excludes guid"},
    {"[[hobs]]\nraw = \"\"\n", "hobs[0].raw", "cannot be empty"},
    {"[hob_list]\nend = 0\n", "hob_list.end", "true or false"},
    {"[product_data.second]\nserial_number = \"ABCDEFGHIJK\"\n",
     "product_data.second.serial_number", "too long for its slot of 10"},
    {"[product_data.first]\nbuild_id = \"0123456789012345678901\"\n", "product_data.first.build_id",
     "too long"},
    {"[product_data.second]\nuuid = \"0011\"\n", "product_data.second.uuid", "32 hex digits"},
    {"[product_data.second]\nfield_7 = \"x\"\n", "product_data.second.field_7", "composed"},
    {"[product_data.first]\nsku = \"x\"\n", "product_data.first.sku", "unknown key"},
    {"[product_data.second]\nproduct_name = \"Gr\\u00FC\"\n", "product_data.second.product_name",
     "ASCII"},
    {"[ec.battery]\nmanufacturer = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\"\n",
     "ec.battery.manufacturer", "too long for its slot of 32"},
    // Duplicates.
    {"[cmos]\n0xE9 = 1\n233 = 2\n", "cmos", "duplicate: byte 0x0E9"},
    {"[product_data.second]\ngeneration = \"130\"\nbytes = { 0x08A = 0x31 }\n",
     "product_data.second.", "duplicate: byte 0x08A is also set by product_data.second.generation"},
    {"[product_data.second]\nsku = \"A\"\nfield_4 = \"B\"\n", "product_data.second.", "duplicate"},
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\ndata = \"00\"\n"
     "[[variables]]\nname = \"A\"\nguid = \"{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}\"\ndata = "
     "\"01\"\n",
     "variables[1].name", "duplicate"},
    {"[[pci]]\nbus = 0\ndevice = 1\nfunction = 0\nvendor_id = 1\n"
     "[[pci]]\nbus = 0\ndevice = 1\nfunction = 0\nvendor_id = 2\n",
     "pci[1]", "duplicate"},
    {"[[pci]]\nbus = 0\ndevice = 1\nfunction = 0\nvendor_id = 1\nbytes = { 0x01 = 0 }\n",
     "pci[0].bytes.0x01", "also set by pci[0].vendor_id"},
    {"[[smbios.structures]]\ntype = 1\nhandle = 1\n[[smbios.structures]]\ntype = 2\nhandle = 1\n",
     "smbios.structures[1].handle", "duplicate"},
    {"[[boot_override]]\nboot = 2\n[[boot_override]]\nboot = 2\n", "boot_override[1].boot",
     "duplicate"},
    // Shapes and required keys.
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\n", "variables[0].data", "data, size or nvar"},
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\nsize = 2\ndata = \"00 01 02\"\n",
     "variables[0].size", "does not fit"},
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\nsize = 4\nbytes = { 4 = 1 }\n",
     "variables[0].bytes.4", "beyond the end"},
    {"[[variables]]\nname = \"\"\nguid = \"global\"\ndata = \"00\"\n", "variables[0].name",
     "empty"},
    {"[[variables]]\nguid = \"global\"\ndata = \"00\"\n", "variables[0].name", "required"},
    {"[[variables]]\nname = \"A\"\nguid = \"global\"\nattributes = 0x4\ndata = \"00\"\n",
     "variables[0].attributes", "BOOTSERVICE_ACCESS"},
    {"[[pci]]\nbus = 0\nfunction = 0\nvendor_id = 1\n", "pci[0].device", "required"},
    {"[[pci]]\nbus = 0\ndevice = 32\nfunction = 0\nvendor_id = 1\n", "pci[0].device",
     "out of range 0..31"},
    {"[[pci]]\nbus = 0\ndevice = 1\nfunction = 0\n", "pci[0]", "vendor_id or config"},
    {"[[smbios.structures]]\ntype = 1\nhandle = 1\nstrings = [\"A\", \"\"]\n",
     "smbios.structures[0].strings[1]", "empty string"},
    {"[[smbios.structures]]\ntype = 1\nhandle = 0xFFFF\n", "smbios.structures[0].handle",
     "out of range"},
    {"[smbios]\ndump = \"missing.bin\"\n", "smbios.dump", "no such file"},
    {"[protocols]\nafter = [\"acpi-redy\"]\n", "protocols.after[0]", "unknown protocol"},
    {"[protocols]\nbefore = \"smbios\"\n", "protocols.before", "expected an array"},
    {"[[boot_override]]\nec_ram = { 0xF9 = 0 }\n", "boot_override[0].boot", "required"},
    {"[[boot_override]]\nboot = 2\nbattery = { serail = 1 }\n", "boot_override[0].battery.serail",
     "unknown key"},
    {"machine = 3\n", "machine", "expected a table"},
    {"include = \"nowhere.toml\"\n", "include", "no such file"},
    // Raw device path nodes whose length field sends a reader past the bytes given.
    {UsbPath("{ node = \"raw\", bytes = \"03 05 08 00 03 00\" }"), "usb[0].path[1].bytes",
     "the length field says 8 bytes, the node has 6"},
    {UsbPath("{ node = \"raw\", bytes = \"03 05 00 01 03 00\" }"), "usb[0].path[1].bytes",
     "the length field says 256 bytes"},
    {UsbPath("{ node = \"raw\", bytes = \"03 05 04 00 03 00\" }"), "usb[0].path[1].bytes",
     "the length field says 4 bytes, the node has 6"},
    {UsbPath("{ node = \"raw\", bytes = \"03 05\" }"), "usb[0].path[1].bytes",
     "a node needs its 4-byte header"},
    {"[[disks]]\nserial = \"X\"\npath = [{ node = \"raw\", bytes = \"01 01 08 00 00 11\" }]\n",
     "disks[0].path[0].bytes", "the length field says 8 bytes, the node has 6"},
};

// Parses each text on its own and looks at the three parts of the error separately: the file name
// given to ParseProfile, the dotted key, and the message. An exception of another type is not
// caught here and fails the whole test.
TEST(ProfileErrors, EachBadProfileNamesFileKeyAndProblem) {
  for (const BadCase& c : kBadProfiles) {
    // The entries have no names, so the text itself tells which one a failure belongs to.
    SCOPED_TRACE(c.toml);
    try {
      ParseProfile(c.toml, "bad.toml");
      // Unlike FAIL, this does not return, so the entries after an accepted one are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const ProfileError& error) {
      EXPECT_EQ(error.file(), "bad.toml");
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. The duplicate entries with the key "product_data.second." use that: they do not fix
      // which of the two clashing keys is reported.
      EXPECT_EQ(error.key().rfind(c.key, 0), 0u) << "key " << error.key();
      EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
    }
  }
}

TEST(ProfileErrors, ValueErrorsGiveTheirLine) {
  try {
    ParseProfile("[machine]\nname = \"x\"\nstraps = 999\n", "lines.toml");
    FAIL() << "accepted";
  } catch (const ProfileError& error) {
    EXPECT_NE(std::string(error.what()).find("(line 3)"), std::string::npos) << error.what();
  }
}

// The second equals sign makes the text invalid TOML, so no key or value is there to report. The
// failure still has to arrive as a ProfileError with the file name; the column has to be given,
// but its number is left open.
TEST(ProfileErrors, SyntaxErrorsGiveLineAndColumn) {
  try {
    ParseProfile("[machine]\nname = \"x\"\nstraps = = 3\n", "syntax.toml");
    FAIL() << "accepted";
  } catch (const ProfileError& error) {
    EXPECT_EQ(error.file(), "syntax.toml");
    EXPECT_NE(std::string(error.what()).find("line 3, column"), std::string::npos) << error.what();
  }
}

// Non-ASCII characters outside comments, and control characters, are refused before the TOML
// reader sees the text; comments may hold any text.
TEST(ProfileErrors, NonAsciiOutsideCommentsIsRefusedWithItsLine) {
  const char* refused[] = {"[machine]\n\xD0\x8C = 1\n",
                           "[machine]\nname = \"x\" \xC3\xA9\n",
                           "[machine]\nname = \"\"\"\xC3\xA9\"\"\"\n",
                           "[machine]\nname = \"\\\xC3\xA9\"\n",
                           "[machine]\nname = \"caf\xC3\xA9\"\n",
                           "[machine]\nx = 2\x01\"\xC8\x8B\"\n"};
  for (const char* text : refused) {
    try {
      ParseProfile(text, "unicode.toml");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ProfileError& error) {
      // Only the word "character" is matched, which leaves the message free to describe the
      // non-ASCII and the control character cases differently.
      EXPECT_NE(std::string(error.what()).find(" character"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("(line 2)"), std::string::npos) << error.what();
    }
  }
  // The same bytes pass in a comment on its own line and in one after a value. The name check
  // shows that the trailing comment did not leak into the string.
  const Profile kept =
      ParseProfile("# caf\xC3\xA9\n[machine]\nname = \"cafe\" # caf\xC3\xA9\n", "unicode.toml");
  EXPECT_EQ(kept.name, "cafe");
}

// The top file has nothing wrong but its include, so naming it would send the reader to the wrong
// place. The misspelled key is in the base file, and both file and key have to point there.
TEST(ProfileErrors, AnErrorInAnIncludedFileNamesThatFile) {
  profile_test::TempFolder folder;
  const auto base = folder.Write("base.toml", "[ec]\npresnt = true\n");
  const auto top = folder.Write("top.toml", "include = \"base.toml\"\n");
  try {
    LoadProfile(top);
    FAIL() << "accepted";
  } catch (const ProfileError& error) {
    // LoadProfile reports the path of the included file, not the bare name written in the include
    // line.
    EXPECT_EQ(error.file(), base.string());
    EXPECT_EQ(error.key(), "ec.presnt");
  }
}

// Covers a cycle through two files, where a includes b and b includes a, and the shortest one, a
// file that includes itself. Without a check on the files already being read, loading would never
// end.
TEST(ProfileErrors, IncludeCyclesAreRefused) {
  profile_test::TempFolder folder;
  folder.Write("a.toml", "include = \"b.toml\"\n");
  folder.Write("b.toml", "include = \"a.toml\"\n");
  EXPECT_THROW(LoadProfile(folder.path() / "a.toml"), ProfileError);
  const auto self = folder.Write("self.toml", "include = \"self.toml\"\n");
  // A check that looks only at files included earlier, and not at the one loaded first, would miss
  // this case for a round.
  EXPECT_THROW(LoadProfile(self), ProfileError);
}

TEST(ProfileErrors, UnreadableFile) {
  // A missing file must not be taken for an empty one: an empty text is a valid profile, so the
  // caller would get a default machine without noticing.
  EXPECT_THROW(LoadProfile("/nonexistent/profile.toml"), ProfileError);
}

}  // namespace
}  // namespace profile
