// platform-sim sweep: a family of machines booted over worker processes, one row per machine,
// the inputs each output varies with, and a machine that cannot be built reported in its row.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_tool.h"

namespace {

using nlohmann::json;

std::filesystem::path WriteFamily(const std::string& name, const std::string& text) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("pd-family-" + std::to_string(getpid()) + "-" + name);
  std::ofstream(file) << text;
  return file;
}

TEST(Sweep, EveryMachineIsARowAndOutputsVaryWithTheirInputsOnly) {
  const auto family = WriteFamily("straps.toml", R"(
[[input]]
key = "machine.straps"
range = [0, 15, 3]      # 0, 3, 6, 9, 12, 15

[[input]]
key = "ec.battery.present"
values = [true, false]

[[output]]
pointer = "/straps/value"

[[output]]
name = "battery"
pointer = "/battery/present"

[[output]]
ec = 0xFA

[[output]]
leaks = true
)");
  const tooltest::ToolRun run =
      tooltest::RunTool({"sweep", "--family", family.string(), "--json", "-", "--jobs", "4"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json table = json::parse(run.out);
  ASSERT_EQ(table["machines"], 12);
  ASSERT_EQ(table["rows"].size(), 12u);
  EXPECT_EQ(table["errors"], 0);
  for (size_t n = 0; n < 12; ++n) {
    const json& row = table["rows"][n];
    const int straps = 3 * static_cast<int>(n / 2);
    EXPECT_EQ(row["inputs"]["machine.straps"], std::to_string(straps));
    EXPECT_EQ(row["inputs"]["ec.battery.present"], n % 2 == 0 ? "true" : "false");
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", straps);
    EXPECT_EQ(row["outputs"]["/straps/value"], hex);
    EXPECT_EQ(row["outputs"]["battery"], n % 2 == 0 ? "true" : "false");
    EXPECT_EQ(row["outputs"]["ec 250"], "30");  // the EC version's first character, "0"
    EXPECT_EQ(row["outputs"]["leaks"], "0");
  }
  EXPECT_EQ(table["varies_with"]["/straps/value"], json::array({"machine.straps"}));
  EXPECT_EQ(table["varies_with"]["battery"], json::array({"ec.battery.present"}));
  EXPECT_EQ(table["varies_with"]["leaks"], json::array());
  std::filesystem::remove(family);
}

TEST(Sweep, AMachineThatCannotBeBuiltIsAnErrorInItsRowAndTheOthersStillBoot) {
  const auto family = WriteFamily("bad.toml", R"(
[[input]]
key = "machine.straps"
values = [1, 300, 2]    # 300 does not fit the strap byte

[[output]]
time = true
)");
  const std::filesystem::path csv = family.string() + ".csv";
  const tooltest::ToolRun run =
      tooltest::RunTool({"sweep", "--family", family.string(), "--csv", csv.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("3 machines, 1 with errors"), std::string::npos) << run.out;
  const std::string text = tooltest::ReadText(csv);
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "machine.straps,time,error\r");
  EXPECT_EQ(lines[1].rfind("1,", 0), 0u);
  EXPECT_EQ(lines[1].back(), '\r');
  EXPECT_EQ(lines[2].rfind("300,,", 0), 0u);
  EXPECT_NE(lines[2].find("machine.straps"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("2,", 0), 0u);
  std::filesystem::remove(family);
  std::filesystem::remove(csv);
}

TEST(Sweep, AFamilyFileWithoutInputsIsRefusedWithItsKey) {
  const auto family = WriteFamily("empty.toml", "[[output]]\ntime = true\n");
  const tooltest::ToolRun run = tooltest::RunTool({"sweep", "--family", family.string()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find(family.string() + ": input: a family needs at least one [[input]]"),
            std::string::npos)
      << run.err;
  std::filesystem::remove(family);
}

}  // namespace
