// The SPD check on the shipped memory machines, the halt it ends a bad one with, and the
// machine of hostile ready-to-boot inputs.
#include <gtest/gtest.h>

#include "scenario_fixture.h"

using scenario::ProfilePath;
using scenario::WritesOf;

namespace {

nlohmann::json BootFile(const std::string& name) {
  return scenario::Boot(profile::LoadProfile(ProfilePath(name)))[0];
}

TEST(SpdCheck, ShippedMachinesPassHaltOrSkip) {
  struct Case {
    const char* profile;
    const char* outcome;
    int reads;
    bool halted;
  };
  const Case cases[] = {
      {"default.toml", "not tested (memory type 12)", 1, false},
      {"spd-ddr2-good.toml", "checksum right", 65, false},
      {"spd-ddr2-bad-checksum.toml", "checksum wrong: boot halted", 65, true},
      {"spd-no-module.toml", "abandoned: read of byte 2 failed", 1, false},
      {"spd-late-controller.toml", "abandoned: read of byte 63 failed", 65, false},
  };
  for (const Case& c : cases) {
    const auto report = BootFile(c.profile);
    EXPECT_EQ(report["spd"]["outcome"], c.outcome) << c.profile;
    EXPECT_EQ(report["spd"]["reads"], c.reads) << c.profile;
    EXPECT_EQ(report["halted"], c.halted) << c.profile;
  }
}

TEST(SpdCheck, AWrongChecksumHaltsTheBootInItsHookAfterTellingTheEc) {
  const auto report = BootFile("spd-ddr2-bad-checksum.toml");
  ASSERT_TRUE(report["halted"]);
  EXPECT_EQ(report["halt"]["in"], "InitHookList #7 RegisterSpdCheck");
  EXPECT_EQ(report["halt"]["moment"], "entry");
  EXPECT_EQ(report["halt"]["ec_6a"], "0x32");
  const auto& last = report["ec"]["transactions"].back();
  EXPECT_EQ(last["kind"], "write");
  EXPECT_EQ(last["offset"], "0x6A");
  EXPECT_EQ(last["value"], "0x32");
  for (const auto& hook : report["hooks"]) {
    EXPECT_NE(hook["name"], "HandleCmosRequestFlags") << "nothing after the halt runs";
  }
  EXPECT_TRUE(report["ready_to_boot"]["signals"].empty());
}

TEST(SpdCheck, ALaterControllerRunsTheCheckWhenItIsInstalled) {
  const auto report = BootFile("spd-late-controller.toml");
  bool ran_on_install = false;
  for (const auto& hook : report["hooks"]) {
    ran_on_install |= hook["name"] == "CheckSpdChecksum" && hook["moment"] == "install smbus";
  }
  EXPECT_TRUE(ran_on_install);
}

TEST(HostileInputs, TheBootEndsAndEveryWalkStaysInItsBuffer) {
  const auto report = BootFile("hostile-inputs.toml");
  EXPECT_FALSE(report["halted"]);
  EXPECT_TRUE(report["leaks"].empty()) << report["leaks"].dump();
  const auto& signal = report["ready_to_boot"]["signals"][0];
  EXPECT_EQ(signal["detections"]["usb_searches"], 4);
  EXPECT_EQ(signal["detections"]["descriptor_reads"], 0) << "no device is at the place";
  ASSERT_EQ(WritesOf(report, "BTModuleID").size(), 1u);
  EXPECT_EQ(WritesOf(report, "BTModuleID")[0]["data"], "00000000");
  // The Setup record runs past the store: only the records before it are published.
  EXPECT_TRUE(WritesOf(report, "SetupDefault").empty());
  ASSERT_EQ(WritesOf(report, "TimeOutDefault").size(), 1u);
  EXPECT_EQ(WritesOf(report, "TimeOutDefault")[0]["data"], "0300");
  const auto& measured = signal["system_config"]["msyscfg"];
  // The SMBIOS update puts the product data's serial number into the type 1 string before
  // ready-to-boot; the battery structure keeps its long text.
  EXPECT_LE(measured["system_string"].get<std::string>().size(), 39u);
  EXPECT_EQ(measured["battery_string"].get<std::string>().size(), 39u);
  EXPECT_EQ(measured["disk_serial"], "41544150492D4449534B20202020202020202020")
      << "the disk with the null record is passed over";
}

}  // namespace

namespace scenario {
namespace {

// A "GNVS_PTR" the driver did not write (its allocation failed) holds whatever the store had: the
// report reads the NVS area only where the driver's own ACPI NVS block is, never at that address.
TEST(HostileInputs, AStoredNvsPointerIsNeverFollowed) {
  const auto report = Boot(DefaultWith(R"(
[[variables]]
name = "GNVS_PTR"
guid = "{0A602C5B-05A0-40C4-9181-EDCD891D0013}"
attributes = 0x7
data = "00 00 00 10"
[faults]
fail_allocation = 1
)"))[0];
  EXPECT_EQ(report["acpi"]["gnvs_ptr"], "0x10000000");
  EXPECT_TRUE(report["acpi"]["nvs_area"].is_null());
  EXPECT_TRUE(report["nvs"].is_null());
}

}  // namespace
}  // namespace scenario
