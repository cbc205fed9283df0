// [acpi]: the DSDT a profile brings (ASL compiled on load, AML read as it is), the table list and
// the FADT layouts, and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "profile/acpi_source.h"
#include "profile_test_util.h"

namespace {

using profile::Bytes;
using profile::ProfileError;
using profile_test::TempFolder;

std::string ErrorOf(const std::filesystem::path& file) {
  try {
    profile::LoadProfile(file);
  } catch (const ProfileError& e) {
    return e.what();
  }
  return "";
}

std::string Include() {
  return "include = \"" + (profile_test::ProfilesDir() / "default.toml").string() + "\"\n";
}

TEST(AcpiProfile, AslIsCompiledWhenTheProfileLoadsAndAmlIsReadAsItIs) {
  TempFolder folder;
  folder.Write("own.asl",
               "DefinitionBlock (\"\", \"DSDT\", 2, \"TEST\", \"OWN\", 1) { Name (ABCD, 0x1234) }");
  const profile::Profile from_asl =
      profile::LoadProfile(folder.Write("a.toml", Include() + "[acpi]\ndsdt = \"own.asl\"\n"));
  ASSERT_GE(from_asl.acpi.dsdt.size(), 36u);
  EXPECT_EQ(profile_test::Text(from_asl.acpi.dsdt, 0, 4), "DSDT");
  EXPECT_NE(std::string(from_asl.acpi.dsdt.begin(), from_asl.acpi.dsdt.end()).find("ABCD"),
            std::string::npos);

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
  EXPECT_NE(aml.find("\x0D"
                     "EXBU"),
            std::string::npos);  // the string
  EXPECT_NE(aml.find("\x5B\x80\x5C"
                     "EXBU"),
            std::string::npos);  // \EXBU declared
}

TEST(AcpiProfile, BadAcpiSectionsNameKeyAndProblem) {
  TempFolder folder;
  folder.Write("broken.asl",
               "DefinitionBlock (\"\", \"DSDT\", 2, \"T\", \"T\", 1) { Name (ABCD) }");
  std::string long_length(40, '\0');
  std::memcpy(long_length.data(), "DSDT\x00\x01\x00\x00", 8);  // Length 256 in 40 bytes
  folder.Write("long.aml", long_length);
  folder.Write("tiny.aml", "DSD");
  struct Case {
    const char* what;
    std::string acpi;
    const char* expected;
  };
  const Case cases[] = {
      {"iasl's errors are shown", "dsdt = \"broken.asl\"", "broken"},
      {"Length past the bytes", "dsdt = \"long.aml\"", "acpi.dsdt: Length 256 runs past the 40"},
      {"too short", "dsdt = \"tiny.aml\"", "acpi.dsdt: a DSDT needs its signature and Length"},
      {"missing file", "dsdt = \"none.asl\"", "acpi.dsdt: no such file"},
      {"unknown decoy", "decoys = [\"comment\"]", "acpi.decoys[0]: expected \"string\""},
      {"decoys on a file", "dsdt = \"long.aml\"\ndecoys = [\"string\"]", "built-in DSDT only"},
      {"unknown table", "tables = [\"fadt3\"]", "acpi.tables: no table \"fadt3\""},
      {"third FACS", "facs = [0, 1, 2]", "acpi.facs: one or two FACS copies"},
      {"platform data size", "platform_data = \"00 01\"", "109 bytes, not 2"},
      {"FACS copy that is not there",
       "facs = [0]\ntables = [\"fadt1\"]\n[[acpi.fadt]]\nx_firmware_ctrl = 2", "names FACS copy 2"},
      {"FADT shorter than its header", "[[acpi.fadt]]\nlength = 20", "at least its 36-byte"},
      {"FACS reference", "[[acpi.fadt]]\nfirmware_ctrl = \"far\"", "expected 0, 1, 2 or"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error =
        ErrorOf(folder.Write("bad.toml", Include() + "[acpi]\n" + c.acpi + "\n"));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(AcpiProfile, AbsentTakesAnIncludedVariableAway) {
  TempFolder folder;
  const profile::Profile p = profile::LoadProfile(folder.Write(
      "v.toml", Include() + "[[variables]]\nname = \"PK\"\nguid = \"global\"\nabsent = true\n"));
  for (const profile::Variable& v : p.variables) EXPECT_NE(v.name, u"PK");
  EXPECT_EQ(profile::DefaultProfile().variables.size(), p.variables.size() + 1);
}

}  // namespace
