// The driver's spine seen from outside: which callbacks and hooks run at which moment, at which
// priority, and what the S3 resume script receives.
#include "core/hook_list.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

using nlohmann::json;

std::vector<std::string> HookNames(const std::vector<json>& records, const std::string& list) {
  std::vector<std::string> names;
  for (const json& r : records) {
    if (r["kind"] == "hook" && r["list"] == list) names.push_back(r["name"]);
  }
  return names;
}

TEST(Spine, EntryRunsTheInitialisationHooksInListOrder) {
  json report = Boot(profile::DefaultProfile())[0];
  EXPECT_EQ(report["entry_status"], "EFI_SUCCESS");
  std::vector<json> entry = AtMoment(report, "entry");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(entry[0]["kind"], "callback");
  EXPECT_EQ(entry[0]["name"], "PlatformDriverEntryPoint");
  // Every hook of the list, once each, in the list's order.
  int expected_index = 1;
  for (const json& r : entry) {
    if (r["kind"] == "hook" && r["list"] == "InitHookList") {
      EXPECT_EQ(r["index"], expected_index++) << r.dump();
    }
  }
  std::vector<std::string> names = HookNames(entry, "InitHookList");
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "AllocatePlatformNvsArea");
  EXPECT_EQ(names[1], "EmptyHook");
  EXPECT_EQ(names[2], "EmptyHook");
}

TEST(Spine, ReadyToBootRecordsTheResumeSmiBeforeTheHookList) {
  json report = Boot(profile::DefaultProfile())[0];
  std::vector<json> rtb = AtMoment(report, "ready-to-boot");
  ASSERT_GE(rtb.size(), 2u);
  EXPECT_EQ(rtb[0]["name"], "RecordResumeSwSmi");
  EXPECT_EQ(rtb[0]["tpl"], TPL_NOTIFY);
  EXPECT_EQ(rtb[1]["name"], "RunReadyToBootHooks");
  EXPECT_EQ(rtb[1]["tpl"], TPL_CALLBACK);
  for (size_t i = 2; i < rtb.size(); ++i) {
    EXPECT_EQ(rtb[i]["kind"], "hook");
    EXPECT_EQ(rtb[i]["list"], "ReadyToBootHookList");
  }
  ASSERT_EQ(report["s3_script"].size(), 1u);
  const json& entry = report["s3_script"][0];
  EXPECT_EQ(entry["operation"], "io-write");
  EXPECT_EQ(entry["width_bits"], 8);
  EXPECT_EQ(entry["address"], "0xB2");
  EXPECT_EQ(entry["count"], 1);
  EXPECT_EQ(entry["data"], "EA");
}

// Whichever protocol call fails, the resume entry is either recorded in full or not at all: the
// driver never calls the boot-script protocol with the save-state protocol's arguments.
TEST(Spine, AFailedProtocolLookupNeverGarblesTheResumeEntry) {
  for (int n = 1; n <= 60; ++n) {
    json report =
        Boot(DefaultWith("[faults]\nfail_protocol_call = " + std::to_string(n) + "\n"))[0];
    EXPECT_TRUE(report["s3_script_refused"].empty()) << "protocol call " << n << " failing";
    ASSERT_LE(report["s3_script"].size(), 1u) << "protocol call " << n << " failing";
    for (const json& e : report["s3_script"]) {
      EXPECT_EQ(e["source"], "boot-script-save");
      EXPECT_EQ(e["width_bits"], 8);
      EXPECT_EQ(e["address"], "0xB2");
      EXPECT_EQ(e["data"], "EA");
    }
  }
}

// Faults set for one boot of a run apply to that boot only.
TEST(Spine, ABootOverrideSetsThatBootsFaults) {
  json reports =
      Boot(DefaultWith("[[boot_override]]\nboot = 2\nfaults = { fail_set_variable = 1 }\n"), 3);
  ASSERT_EQ(reports.size(), 3u);
  for (int boot = 0; boot < 3; ++boot) {
    ASSERT_FALSE(reports[boot]["variables"].empty());
    EXPECT_EQ(reports[boot]["variables"][0]["status"],
              boot == 1 ? "EFI_DEVICE_ERROR" : "EFI_SUCCESS")
        << "boot " << boot + 1;
  }
}

TEST(Spine, EveryReadyToBootSignalAddsTheResumeEntryAgain) {
  json report = Boot(DefaultWith("[boot]\nready_to_boot_signals = 3\n"))[0];
  ASSERT_EQ(report["s3_script"].size(), 3u);
  for (const json& e : report["s3_script"]) {
    EXPECT_EQ(e["data"], "EA");
  }
}

TEST(Spine, AcpiReadyListRunsOncePerInstallation) {
  json report = Boot(profile::LoadProfile(ProfilePath("acpi-ready-twice.toml")))[0];
  int runs = 0;
  for (const json& r : report["hooks"]) {
    if (r["name"] == "RunAcpiReadyHooks") ++runs;
  }
  EXPECT_EQ(runs, 2);
}

TEST(Spine, WithoutABootScriptProtocolNothingIsRecordedAndTheBootGoesOn) {
  profile::Profile machine = profile::DefaultProfile();
  std::erase_if(machine.protocols_before,
                [](const profile::ProtocolInstall& p) { return p.kind == "boot-script-save"; });
  json report = Boot(machine)[0];
  EXPECT_EQ(report["entry_status"], "EFI_SUCCESS");
  EXPECT_TRUE(report["s3_script"].empty());
  EXPECT_FALSE(AtMoment(report, "ready-to-boot").empty());
}

// The ACPI-ready registration is the entry point's last event; its failure is the entry point's
// result, and the hooks and the other events stay in place.
TEST(Spine, FailedAcpiReadyRegistrationIsTheEntryResult) {
  profile::Profile machine = profile::DefaultProfile();
  // The registration creates the last event of the entry point.
  machine.faults.fail_create_event = static_cast<uint32_t>(Boot(machine)[0]["events"].size());
  json report = Boot(machine)[0];
  EXPECT_EQ(report["entry_status"], "EFI_OUT_OF_RESOURCES");
  EXPECT_FALSE(HookNames(AtMoment(report, "entry"), "InitHookList").empty());
  EXPECT_EQ(report["s3_script"].size(), 1u);
  for (const json& r : report["hooks"]) {
    EXPECT_NE(r["name"], "RunAcpiReadyHooks");
  }
}

// Each boot gets a freshly loaded image: the second boot stores the new firmware's tables and
// caches nothing from the first.
TEST(Spine, EveryBootStartsFromAFreshImage) {
  json reports = Boot(profile::DefaultProfile(), 3);
  ASSERT_EQ(reports.size(), 3u);
  for (const json& r : reports) {
    EXPECT_EQ(r["entry_status"], "EFI_SUCCESS");
    EXPECT_EQ(r["hooks"], reports[0]["hooks"]);
    EXPECT_EQ(r["s3_script"].size(), 1u);
  }
}

TEST(Spine, LegacyBootRunsTheEmptyList) {
  json report = Boot(DefaultWith("[boot]\nlegacy_boot = true\n"))[0];
  std::vector<json> legacy = AtMoment(report, "legacy-boot");
  ASSERT_EQ(legacy.size(), 1u);
  EXPECT_EQ(legacy[0]["name"], "RunLegacyBootHooks");
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

TEST(Report, HasItsStableTopLevelKeys) {
  nlohmann::json report = Boot(profile::DefaultProfile())[0];
  for (const char* key : {"hooks", "variables", "smbios", "cmos", "s3_script", "sw_smi", "port_io",
                          "time_us", "leaks", "events", "pci", "ec", "battery", "straps"}) {
    EXPECT_TRUE(report.contains(key)) << key;
  }
  EXPECT_GT(report["time_us"].get<uint64_t>(), 0u);
  EXPECT_EQ(report["smbios"].size(), profile::DefaultProfile().smbios_structures.size());
}

}  // namespace
}  // namespace scenario
