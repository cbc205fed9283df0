// Reports of a multi-boot run are written as each boot ends; the JSON is still one array, in the
// same form as a whole array written at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_tool.h"

namespace {

TEST(MultiBootOutput, JsonReportsFormOneArrayWrittenBootByBoot) {
  const tooltest::ToolRun run = tooltest::RunTool({"boot", "--json", "--boots", "3"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json reports = nlohmann::json::parse(run.out);
  ASSERT_TRUE(reports.is_array());
  ASSERT_EQ(reports.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reports[i]["boot"], i + 1);
  EXPECT_EQ(run.out, reports.dump(2) + "\n");

  const tooltest::ToolRun one = tooltest::RunTool({"boot", "--json"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_TRUE(nlohmann::json::parse(one.out).is_object());
}

TEST(MultiBootOutput, TextReportsFollowEachOther) {
  const tooltest::ToolRun run = tooltest::RunTool({"boot", "--boots", "2"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find(", boot 1\n"), std::string::npos);
  EXPECT_NE(run.out.find(", boot 2\n"), std::string::npos);
  EXPECT_LT(run.out.find(", boot 1\n"), run.out.find(", boot 2\n"));
}

}  // namespace
