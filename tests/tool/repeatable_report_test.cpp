// The same boot gives the same report: run twice, every shipped profile prints the same bytes,
// as text and as JSON, so that a report can be kept and compared. Host times, which differ on
// every run, come only with --timing.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_tool.h"

namespace {

using tooltest::ShippedProfiles;

TEST(RepeatableReport, EveryShippedProfileBootsToTheSameBytesTwice) {
  const std::vector<std::string> files = ShippedProfiles();
  ASSERT_GE(files.size(), 40u);
  for (const std::string& file : files) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(file + (json ? " --json" : ""));
      std::vector<std::string> args{"boot", file};
      if (json) args.push_back("--json");
      const tooltest::ToolRun first = tooltest::RunTool(args);
      const tooltest::ToolRun second = tooltest::RunTool(args);
      ASSERT_TRUE(first.exit_code == 0 || first.exit_code == 3) << first.err;  // 3: it halted
      EXPECT_EQ(first.exit_code, second.exit_code);
      ASSERT_FALSE(first.out.empty());
      EXPECT_EQ(first.out, second.out);
      EXPECT_EQ(first.out.find(json ? "\"host_ns\"" : "host time"), std::string::npos);
    }
  }
}

TEST(RepeatableReport, HostTimesComeWithTiming) {
  const tooltest::ToolRun json = tooltest::RunTool({"boot", "--json", "--timing"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_NE(json.out.find("\"host_ns\""), std::string::npos);
  const tooltest::ToolRun text = tooltest::RunTool({"boot", "--timing"});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("host time"), std::string::npos);
}

}  // namespace
