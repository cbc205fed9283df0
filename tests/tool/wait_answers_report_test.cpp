// Waits answered by the simulated machine change no byte of a report: every shipped profile,
// one boot and two in a row, prints the same JSON with the answers on and with the driver's
// loops making every read (PD_SIM_WAIT_LOOPS=1).
#include <gtest/gtest.h>

#include "run_tool.h"

namespace {

TEST(WaitAnswersReport, EveryShippedProfileReportsTheSameBytesWithTheLoops) {
  const std::vector<std::string> files = tooltest::ShippedProfiles();
  ASSERT_GE(files.size(), 40u);
  for (const std::string& file : files) {
    for (const char* boots : {"1", "2"}) {
      SCOPED_TRACE(file + " --boots " + boots);
      const std::vector<std::string> args{"boot", file, "--json", "--boots", boots};
      const tooltest::ToolRun answered = tooltest::RunTool(args);
      const tooltest::ToolRun loops = tooltest::RunTool(args, {"PD_SIM_WAIT_LOOPS=1"});
      ASSERT_TRUE(answered.exit_code == 0 || answered.exit_code == 3) << answered.err;
      EXPECT_EQ(answered.exit_code, loops.exit_code);
      ASSERT_FALSE(answered.out.empty());
      EXPECT_TRUE(answered.out == loops.out) << "the reports differ";
    }
  }
}

}  // namespace
