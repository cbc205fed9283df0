// Every machine shipped under profiles/ boots to the end: the entry point succeeds, nothing
// halts, no pool is left behind or freed twice, and the ready-to-boot moment still records its
// resume entry where the firmware has a boot script. The one machine built to halt (a wrong SPD
// checksum) halts on every boot. The sanitizer build runs this over every profile too.
#include <algorithm>

#include "scenario_fixture.h"

namespace scenario {
namespace {

TEST(ShippedProfiles, EveryOneBootsToTheEnd) {
  int booted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ProfilePath(""))) {
    if (entry.path().extension() != ".toml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    profile::Profile machine = profile::LoadProfile(entry.path());
    nlohmann::json reports = Boot(machine, 2);
    // A firmware without the boot-script-save protocol (OVMF) gets no resume entries.
    const bool boot_script = std::any_of(
        machine.protocols_before.begin(), machine.protocols_before.end(),
        [](const profile::ProtocolInstall& install) { return install.kind == "boot-script-save"; });
    if (entry.path().filename() == "spd-ddr2-bad-checksum.toml") {
      for (const nlohmann::json& report : reports) {
        EXPECT_TRUE(report["halted"]);
        EXPECT_EQ(report["halt"]["ec_6a"], "0x32");
      }
      ++booted;
      continue;
    }
    for (const nlohmann::json& report : reports) {
      EXPECT_EQ(report["entry_status"], "EFI_SUCCESS");
      EXPECT_FALSE(report["halted"]);
      EXPECT_TRUE(report["leaks"].empty()) << report["leaks"].dump();
      EXPECT_TRUE(report["bad_frees"].empty()) << report["bad_frees"].dump();
      EXPECT_EQ(report["s3_script"].size(), boot_script ? machine.ready_to_boot_signals : 0);
    }
    ++booted;
  }
  EXPECT_GE(booted, 10);
}

// An EC that never answers costs every transaction its full polls and retries, and the boot
// still ends; what it costs shows in the firmware time the report gives.
TEST(ShippedProfiles, DeadEcCostsItsTimeOutsButTheBootEnds) {
  nlohmann::json dead = Boot(profile::LoadProfile(ProfilePath("dead-ec.toml")))[0];
  nlohmann::json alive = Boot(profile::DefaultProfile())[0];
  EXPECT_EQ(dead["ec"]["transaction_count"], 0);
  EXPECT_GT(dead["time_us"].get<uint64_t>(), 100 * alive["time_us"].get<uint64_t>());
  EXPECT_EQ(dead["entry_status"], "EFI_SUCCESS");
}

}  // namespace
}  // namespace scenario
