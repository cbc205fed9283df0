// The hardware-identity variables: "QVC_SUPPORT", the measured "MSysCfg", and which of "OptVar"
// and the CMOS marker the comparison with "SysCfg" clears.
#include <gtest/gtest.h>

#include <string>

#include "scenario_fixture.h"

using scenario::CmosAfter;
using scenario::DefaultWith;
using scenario::WritesOf;

namespace {

nlohmann::json Boot(const profile::Profile& machine) {
  return scenario::Boot(machine)[0];
}

// Looks at the first ready-to-boot signal only and returns a reference, so the report must outlive
// it.
const nlohmann::json& SystemConfig(const nlohmann::json& report) {
  return report["ready_to_boot"]["signals"][0]["system_config"];
}

// What the default machine measures, as "MSysCfg" data.
std::string MeasuredRecord() {
  const auto report = Boot(profile::DefaultProfile());
  const auto writes = WritesOf(report, "MSysCfg");
  // This is EXPECT because a fatal ASSERT cannot be used in a function that returns a value. If
  // nothing was written, the caller gets 200 hex zeros, a record of 100 bytes.
  EXPECT_EQ(writes.size(), 1u);
  return writes.empty() ? std::string(200, '0') : writes[0]["data"].get<std::string>();
}

// An empty argument adds no text for that variable.
std::string Variables(const std::string& syscfg, const std::string& optvar) {
  std::string toml;
  if (!syscfg.empty()) {
    toml += "[[variables]]\nname = \"SysCfg\"\nguid = \"sys-cfg\"\ndata = \"" + syscfg + "\"\n";
  }
  if (!optvar.empty()) {
    toml += "[[variables]]\nname = \"OptVar\"\nguid = \"opt-var\"\ndata = \"" + optvar + "\"\n";
  }
  return toml;
}

// A list under one key fills consecutive bytes from 0x79. The marker is stored low byte first:
// 0x44, 0x33, 0x22, 0x11 match an OptVar marker of 0x11223344.
std::string Marker(const std::string& bytes) {  // CMOS 0x79 to 0x7C
  return "[cmos]\n0x79 = [" + bytes + "]\n";
}

TEST(SystemConfigVariables, FirstBootCreatesOptVarAndAnnouncesTheFeature) {
  const auto report = Boot(profile::DefaultProfile());
  const auto qvc = WritesOf(report, "QVC_SUPPORT");
  ASSERT_EQ(qvc.size(), 1u);
  EXPECT_EQ(qvc[0]["data"], "E9C508823418AA478C83EB0B62DAB642");
  EXPECT_EQ(qvc[0]["attributes"], "0x07");
  const auto optvar = WritesOf(report, "OptVar");
  ASSERT_EQ(optvar.size(), 2u) << "created, then written after the comparison";
  // Write 0 creates the variable and write 1 follows the comparison; that one holds two flag bytes
  // and the four-byte marker, all zero.
  EXPECT_EQ(optvar[1]["data"], "000000000000");
  const auto& config = SystemConfig(report);
  EXPECT_EQ(config["msyscfg"]["disk_serial"], "533445564E46304D313233343536202020202020");
  EXPECT_EQ(config["equal"]["disk_serial"], false);
  EXPECT_EQ(config["equal"]["battery_string"], false);
  EXPECT_EQ(config["equal"]["system_string"], false);
  EXPECT_EQ(report["ready_to_boot"]["cmos_marker"], "0x00000000");
}

TEST(SystemConfigVariables, TheComparisonAndTheMarkerDecideOptVar) {
  // The record comes from a boot of the default machine, so it equals what the cases below
  // measure.
  const std::string measured = MeasuredRecord();
  std::string battery_changed = measured;
  // The record is hex text, and the disk serial's 20 bytes fill digits 0 to 39. The digit is
  // swapped for one that surely differs, whatever was measured.
  battery_changed[40] = battery_changed[40] == '4' ? '5' : '4';  // first battery string byte
  const std::string different(200, '0');
  struct Case {
    const char* name;
    std::string syscfg;
    std::string cmos_marker;  // bytes 0x79 to 0x7C
    bool optvar_written;
    bool marker_cleared;
  };
  // In the first four cases the marker decides: a match clears the OptVar flags and leaves CMOS
  // alone, a mismatch clears CMOS and leaves OptVar alone. When all three fields differ, the flags
  // are cleared and CMOS is kept although the markers do not match.
  const Case cases[] = {
      {"equal records, equal marker", measured, "0x44, 0x33, 0x22, 0x11", true, false},
      {"equal records, marker one bit off", measured, "0x45, 0x33, 0x22, 0x11", false, true},
      {"only the battery string changed, equal marker", battery_changed, "0x44, 0x33, 0x22, 0x11",
       true, false},
      {"only the battery string changed, other marker", battery_changed, "0x01, 0, 0, 0x02", false,
       true},
      {"all three fields differ", different, "0x01, 0, 0, 0", true, false},
  };
  for (const Case& c : cases) {
    // "OptVar": flags 0xAB 0xCD, marker 0x11223344.
    const auto report =
        Boot(DefaultWith(Variables(c.syscfg, "AB CD 44 33 22 11") + Marker(c.cmos_marker)));
    const auto writes = WritesOf(report, "OptVar");
    ASSERT_EQ(writes.size(), c.optvar_written ? 1u : 0u) << c.name;
    if (c.optvar_written) {
      EXPECT_EQ(writes[0]["data"], "000044332211") << c.name << ": only the flags cleared";
    }
    // CmosAfter sees only changes, so the cases that expect a clear start 0x79 and 0x7C at
    // non-zero values; clearing a zero would read as unchanged.
    EXPECT_EQ(CmosAfter(report, "0x79"), c.marker_cleared ? "0x00" : "unchanged") << c.name;
    EXPECT_EQ(CmosAfter(report, "0x7C"), c.marker_cleared ? "0x00" : "unchanged") << c.name;
  }
}

// Records and markers are equal here, which would clear the flags if zero counted as a marker;
// instead no write is expected.
TEST(SystemConfigVariables, AMarkerOfZeroNeverMatches) {
  const auto report =
      Boot(DefaultWith(Variables(MeasuredRecord(), "AB CD 00 00 00 00") + Marker("0, 0, 0, 0")));
  EXPECT_TRUE(WritesOf(report, "OptVar").empty());
}

TEST(SystemConfigVariables, DiskSerialComesFromTheLastQualifyingDisk) {
  struct Case {
    const char* name;
    std::string disks;
    const char* serial;  // hex of the 20 bytes
  };
  // Must outlive the cases, which keep only its c_str() pointer. Its 40 digits are the full field,
  // so the padding loop below adds nothing.
  const std::string zeros(40, '0');
  // A disk that does not qualify leaves an earlier serial in place: FIRST survives a later disk of
  // device kind 5, while the qualifying SECOND replaces it.
  const Case cases[] = {
      {"no disk", "disks = []\n", zeros.c_str()},
      {"an ATAPI-node disk", "[[disks]]\nkind = \"atapi\"\nserial = \"ATAPI-SERIAL\"\n",
       "41544150492D53455249414C"},
      {"a SATA disk of another device kind", "[[disks]]\nkind = \"sata\"\ndevice_kind = 1\n",
       zeros.c_str()},
      {"a disk whose record pointer is null", "[[disks]]\nkind = \"sata\"\nrecord = false\n",
       zeros.c_str()},
      {"two disks: the last one",
       "[[disks]]\nserial = \"FIRST\"\n[[disks]]\nkind = \"atapi\"\nserial = \"SECOND\"\n",
       "5345434F4E44"},
      {"a later disk of another kind keeps the earlier serial",
       "[[disks]]\nserial = \"FIRST\"\n[[disks]]\nserial = \"OTHER\"\ndevice_kind = 5\n",
       "4649525354"},
      {"a disk path with no SATA or ATAPI node",
       "[[disks]]\nserial = \"USB\"\npath = [{ node = \"pci\", device = 0x14, function = 0 }, { "
       "node = \"usb\", port = 1, interface = 0 }]\n",
       zeros.c_str()},
      {"a disk path with a zero-length node",
       "[[disks]]\nserial = \"BAD\"\npath = [{ node = \"raw\", bytes = \"01 01 00 00\" }, { node = "
       "\"sata\", port = 0 }]\n",
       zeros.c_str()},
  };
  for (const Case& c : cases) {
    const auto report = Boot(DefaultWith(c.disks));
    // The table gives unpadded serials: FIRST is 10 digits, so the loop adds 15 spaces to reach 20
    // bytes.
    std::string expected = c.serial;
    while (expected.size() < 40) expected += "20";  // IDENTIFY pads the serial with spaces
    EXPECT_EQ(SystemConfig(report)["msyscfg"]["disk_serial"], expected) << c.name;
  }
}

TEST(SystemConfigVariables, LongSmbiosStringsAreCutToTheirField) {
  // The 4th string of the battery structure; the SMBIOS update leaves it as the firmware core
  // wrote it.
  const std::string long_text(60, 'S');
  const auto report = Boot(DefaultWith(
      "[[smbios.structures]]\ntype = 22\nhandle = 0x0005\ndata = \"01 02 03 04 05 02 0000 0000 "
      "06 FF 0000 0000 07 01 00000000\"\nstrings = [\"Primary\", \"Maker\", \"01/01/2026\", \"" +
      long_text + "\", \"Name\", \"1.0\", \"LION\"]\n"));
  // Of the 60 characters exactly 39 must arrive; the rest is dropped.
  EXPECT_EQ(SystemConfig(report)["msyscfg"]["battery_string"], std::string(39, 'S'));
}

}  // namespace
