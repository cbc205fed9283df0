// [acpi]: the DSDT a profile brings (ASL compiled on load, AML read as it is), the table list and
// the FADT layouts, and what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "firmware/acpi_tables.h"
#include "firmware/low_arena.h"
#include "profile/acpi_source.h"
#include "profile_test_util.h"

namespace {

using profile::Bytes;
using profile::ProfileError;
using profile_test::TempFolder;

// Returns the message of a refused profile, or an empty text if it loads, so a test searching for
// a message also fails when nothing was refused. Exceptions of other types pass through.
std::string ErrorOf(const std::filesystem::path& file) {
  try {
    profile::LoadProfile(file);
  } catch (const ProfileError& e) {
    return e.what();
  }
  return "";
}

// This line has to come first in a profile: after a header such as [acpi], TOML would take the key
// as part of that table.
std::string Include() {
  return "include = \"" + (profile_test::ProfilesDir() / "default.toml").string() + "\"\n";
}

TEST(AcpiProfile, AslIsCompiledWhenTheProfileLoadsAndAmlIsReadAsItIs) {
  TempFolder folder;
  folder.Write("own.asl",
               "DefinitionBlock (\"\", \"DSDT\", 2, \"TEST\", \"OWN\", 1) { Name (ABCD, 0x1234) }");
  const profile::Profile from_asl =
      profile::LoadProfile(folder.Write("a.toml", Include() + "[acpi]\ndsdt = \"own.asl\"\n"));
  // 36 bytes is the size of the header that ACPI tables of this kind start with.
  ASSERT_GE(from_asl.acpi.dsdt.size(), 36u);
  EXPECT_EQ(profile_test::Text(from_asl.acpi.dsdt, 0, 4), "DSDT");
  // AML stores a four-character name as plain bytes, so finding it shows that the body was
  // compiled and not just the header.
  EXPECT_NE(std::string(from_asl.acpi.dsdt.begin(), from_asl.acpi.dsdt.end()).find("ABCD"),
            std::string::npos);

  // The compiled bytes go back in as a file, so the comparison below shows that AML is taken over
  // without any change.
  std::string aml(from_asl.acpi.dsdt.begin(), from_asl.acpi.dsdt.end());
  folder.Write("own.aml", aml);
  const profile::Profile from_aml =
      profile::LoadProfile(folder.Write("b.toml", Include() + "[acpi]\ndsdt = \"own.aml\"\n"));
  EXPECT_EQ(from_aml.acpi.dsdt, from_asl.acpi.dsdt);
}

TEST(AcpiProfile, DecoysAndRootPrefixChangeTheBuiltInDsdt) {
  TempFolder folder;
  const profile::Profile plain = profile::DefaultProfile();
  EXPECT_EQ(plain.acpi.dsdt, profile::BuiltInDsdtAml());
  const profile::Profile changed = profile::LoadProfile(
      folder.Write("d.toml", Include() + "[acpi]\ndecoys = [\"string\"]\nroot_prefix = true\n"));
  const std::string aml(changed.acpi.dsdt.begin(), changed.acpi.dsdt.end());
  // 0x0D is the AML prefix of a string. The literal is split because the E of EXBU is a hex digit
  // and would be drawn into the escape.
  EXPECT_NE(aml.find("\x0D"
                     "EXBU"),
            std::string::npos);  // the string
  // 0x5B 0x80 declares an operation region and 0x5C is the root character, so this matches the
  // name only where it is declared with the prefix.
  EXPECT_NE(aml.find("\x5B\x80\x5C"
                     "EXBU"),
            std::string::npos);  // \EXBU declared
}

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(AcpiProfile, BadAcpiSectionsNameKeyAndProblem) {
  TempFolder folder;
  folder.Write("broken.asl",
               "DefinitionBlock (\"\", \"DSDT\", 2, \"T\", \"T\", 1) { Name (ABCD) }");
  std::string long_length(40, '\0');
  // Length is a little-endian number at offset 4, so 00 01 00 00 reads as 256. memcpy is given the
  // count because the literal contains zeros.
  std::memcpy(long_length.data(), "DSDT\x00\x01\x00\x00", 8);  // Length 256 in 40 bytes
  folder.Write("long.aml", long_length);
  folder.Write("tiny.aml", "DSD");
  folder.Write("latin.asl",
               "DefinitionBlock (\"\", \"DSDT\", 2, \"T\", \"T\", 1)\n{\n  Name (STR1, "
               "\"caf\xE9\")\n}\n");
  struct Case {
    const char* what;
    std::string acpi;
    // A fragment of the message, so the wording around it may change without breaking the case.
    const char* expected;
  };
  // Each text is placed after an [acpi] header, so plain keys must come before any [[acpi.fadt]]
  // block, which starts a table of its own. The last case gives 65 blocks, one above the limit.
  const Case cases[] = {
      {"iasl's errors are shown", "dsdt = \"broken.asl\"", "broken"},
      {"Length past the bytes", "dsdt = \"long.aml\"", "acpi.dsdt: Length 256 runs past the 40"},
      {"too short", "dsdt = \"tiny.aml\"", "acpi.dsdt: a DSDT needs its signature and Length"},
      {"missing file", "dsdt = \"none.asl\"", "acpi.dsdt: no such file"},
      {"unknown decoy", "decoys = [\"comment\"]", "acpi.decoys[0]: expected \"string\""},
      {"decoys on a file", "dsdt = \"long.aml\"\ndecoys = [\"string\"]", "built-in DSDT only"},
      {"unknown table", "tables = [\"fadt3\"]", "acpi.tables: no table \"fadt3\""},
      {"a table number with a leading zero", "tables = [\"fadt01\"]", "no table \"fadt01\""},
      {"a table number without its kind", "tables = [\"1\"]", "no table \"1\""},
      {"a Latin-1 byte in ASL", "dsdt = \"latin.asl\"",
       "latin.asl: line 3, column 19: byte 0xE9 is not ASCII text"},
      {"a named pipe as the DSDT", "dsdt = \"pipe\"", "pipe: is a named pipe, not a regular file"},
      {"third FACS", "facs = [0, 1, 2]", "acpi.facs: one or two FACS copies"},
      {"platform data size", "platform_data = \"00 01\"", "109 bytes, not 2"},
      {"FACS copy that is not there",
       "facs = [0]\ntables = [\"fadt1\"]\n[[acpi.fadt]]\nx_firmware_ctrl = 2", "names FACS copy 2"},
      {"FADT shorter than its header", "[[acpi.fadt]]\nlength = 20", "at least its 36-byte"},
      {"FACS reference", "[[acpi.fadt]]\nfirmware_ctrl = \"far\"", "expected 0, 1, 2 or"},
      {"more FADTs than a profile may give", Repeated("[[acpi.fadt]]\n", 65),
       "acpi.fadt: 65 FADTs, more than the 64"},
  };
  // The pipe must exist before the loop reaches its case. Opening a pipe for reading normally
  // waits for a writer, so a loader that did not check the file type first could hang here.
  ASSERT_EQ(mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error =
        ErrorOf(folder.Write("bad.toml", Include() + "[acpi]\n" + c.acpi + "\n"));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

// iasl compiles a scratch copy; its messages name the user's file and line instead.
TEST(AcpiProfile, AslErrorsNameTheProfilesOwnFile) {
  TempFolder folder;
  folder.Write("broken.asl",
               "DefinitionBlock (\"\", \"DSDT\", 2, \"T\", \"T\", 1)\n{\n  Name (ABCD)\n}\n");
  const std::string error =
      ErrorOf(folder.Write("bad.toml", Include() + "[acpi]\ndsdt = \"broken.asl\"\n"));
  const std::string file = (folder.path() / "broken.asl").string();
  EXPECT_NE(error.find("iasl could not compile " + file), std::string::npos) << error;
  // The path followed by a space is how the message quotes the source line.
  EXPECT_NE(error.find(file + " "), std::string::npos) << "the line quoted: " << error;
  // Neither this fragment nor the file name below may appear, as both would point to the scratch
  // copy.
  EXPECT_EQ(error.find("pd-asl-"), std::string::npos) << error;
  EXPECT_EQ(error.find("dsdt.asl"), std::string::npos) << error;
}

// Table names are checked by the rule the firmware lists them by: ten FADTs make "fadt10".
TEST(AcpiProfile, TheTenthFadtIsNamedFadt10) {
  TempFolder folder;
  std::string fadts;
  // The lengths run from 200 to 209, so the size alone tells which FADT a name refers to.
  for (int i = 0; i < 10; ++i) fadts += "[[acpi.fadt]]\nlength = " + std::to_string(200 + i) + "\n";
  const profile::Profile p = profile::LoadProfile(
      folder.Write("ten.toml", Include() + "[acpi]\ntables = [\"fadt10\", \"dsdt\"]\n" + fadts));
  sim::LowArena arena;
  const sim::AcpiTables tables(p.acpi, arena);
  // Ten FADTs exist, but only the two names in tables are listed, in the order given there.
  ASSERT_EQ(tables.listed().size(), 2u);
  EXPECT_EQ(tables.listed()[0].name, "fadt10");
  // 200 + 9: names count from 1, so "fadt10" is the block at index 9.
  EXPECT_EQ(tables.listed()[0].size, 209u);
  // With the same ten blocks, the name one past the last must be refused while the profile loads.
  const std::string eleven =
      ErrorOf(folder.Write("eleven.toml", Include() + "[acpi]\ntables = [\"fadt11\"]\n" + fadts));
  EXPECT_NE(eleven.find("acpi.tables: no table \"fadt11\""), std::string::npos) << eleven;
}

TEST(AcpiProfile, AbsentTakesAnIncludedVariableAway) {
  TempFolder folder;
  const profile::Profile p = profile::LoadProfile(folder.Write(
      "v.toml", Include() + "[[variables]]\nname = \"PK\"\nguid = \"global\"\nabsent = true\n"));
  for (const profile::Variable& v : p.variables) EXPECT_NE(v.name, u"PK");
  // The loop above would also pass if the list had been emptied. One fewer than the default shows
  // that PK was there and that nothing else went with it.
  EXPECT_EQ(profile::DefaultProfile().variables.size(), p.variables.size() + 1);
}

}  // namespace
