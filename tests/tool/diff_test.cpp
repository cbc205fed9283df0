// platform-sim diff: two boots compared area by area, from profiles or from saved reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "run_tool.h"

namespace {

using nlohmann::json;

std::string Profile(const std::string& name) {
  return std::string(PD_SOURCE_DIR) + "/profiles/" + name;
}

// Taking the battery out changes the battery, what the driver reads of it from the EC and what
// it records (the SMBIOS battery structure, VarBatInfo), and nothing of the rest of the boot.
TEST(Diff, TwoShippedProfilesDifferInWhatTheirInputsImply) {
  const tooltest::ToolRun run =
      tooltest::RunTool({"diff", "--json", Profile("default.toml"), Profile("no-battery.toml")});
  ASSERT_EQ(run.exit_code, 1) << run.err;
  const json diff = json::parse(run.out);
  const json& areas = diff["areas"];
  for (const char* unchanged :
       {"entry_status", "halted", "hooks", "events", "cmos", "pci", "s3_script", "straps", "leaks",
        "pool_kept", "bad_frees", "timing"}) {
    EXPECT_FALSE(areas.contains(unchanged)) << unchanged << ": " << areas.value(unchanged, json());
  }
  // The ready-to-boot software SMI comes after the battery's EC work: only its time moves.
  if (areas.contains("sw_smi")) {
    for (const json& item : areas["sw_smi"]) {
      const std::string path = item["path"];
      EXPECT_EQ(path.substr(path.size() - 8), "/time_us") << path;
    }
  }
  std::set<std::string> paths;
  for (const auto& [area, items] : areas.items()) {
    for (const json& item : items) paths.insert(item["path"].get<std::string>());
  }
  EXPECT_TRUE(paths.count("/machine"));
  EXPECT_TRUE(paths.count("/battery/present"));
  ASSERT_TRUE(areas.contains("smbios"));
  for (const json& item : areas["smbios"]) {
    EXPECT_EQ(item["path"].get<std::string>().rfind("/smbios[0x0005]", 0), 0u)
        << "only the battery structure (type 22): " << item["path"];
  }
  ASSERT_TRUE(areas.contains("variables"));
  for (const json& item : areas["variables"]) {
    EXPECT_NE(item["path"].get<std::string>().find("VarBatInfo"), std::string::npos)
        << item["path"];
  }
  bool presence_bytes = false;
  for (const json& item : areas["ec"]) {
    if (item["path"] == "/ec/ram") {
      const std::string bytes = item["bytes"];
      presence_bytes = bytes.find("0x69: 40 -> 00") != std::string::npos &&
                       bytes.find("0xA4: 01 -> 00") != std::string::npos;
    }
  }
  EXPECT_TRUE(presence_bytes) << areas["ec"].dump();
}

// A boot is the same from run to run (host addresses included), so a saved report and the same
// profile booted again do not differ, and the text says so.
TEST(Diff, ASavedReportAndItsProfileBootedAgainAreTheSame) {
  const tooltest::ToolRun saved = tooltest::RunTool({"boot", "--json", Profile("default.toml")});
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pd-diff-" + std::to_string(getpid()) + ".json");
  std::ofstream(file) << saved.out;
  const tooltest::ToolRun run = tooltest::RunTool({"diff", file.string(), Profile("default.toml")});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("no differences"), std::string::npos) << run.out;

  // With the timing section the host times differ, and only those.
  const tooltest::ToolRun timed =
      tooltest::RunTool({"diff", "--timing", "--json", file.string(), Profile("default.toml")});
  EXPECT_EQ(timed.exit_code, 1);
  const json diff = json::parse(timed.out);
  ASSERT_EQ(diff["areas"].size(), 1u) << timed.out;
  for (const json& item : diff["areas"]["timing"]) {
    EXPECT_NE(item["path"].get<std::string>().find("host_ns"), std::string::npos) << item;
  }
  std::filesystem::remove(file);
}

TEST(Diff, AFileThatIsNotAReportIsRefused) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pd-diff-" + std::to_string(getpid()) + "-x.json");
  std::ofstream(file) << "{\"not\": \"a report\"}";
  const tooltest::ToolRun run = tooltest::RunTool({"diff", file.string(), Profile("default.toml")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find(file.string() + ": not a boot report"), std::string::npos) << run.err;
  std::filesystem::remove(file);
}

}  // namespace
