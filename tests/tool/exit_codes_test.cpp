// How platform-sim ends, as scripts see it: 0 a boot that ran to its end, 3 a machine the driver
// halted, 4 an entry point that failed, 2 trouble with an input, 64 a wrong command line; a
// profile given without a subcommand is booted, a misspelt subcommand answered with the nearest.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace tooltest {
namespace {

std::string Profile(const std::string& name) {
  return std::string(PD_SOURCE_DIR) + "/profiles/" + name;
}

TEST(ExitCodes, EachOutcomeHasItsCode) {
  const std::filesystem::path dir = FreshFolder("exit-codes");
  WriteText(dir / "second-allocation.toml",
            "include = \"" + Profile("default.toml") + "\"\n[faults]\nfail_allocation = 2\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* message;  // in what it printed on stderr; empty: nothing
  } cases[] = {
      {"a boot that ran to its end", {"boot", Profile("default.toml")}, 0, ""},
      {"a halted machine", {"boot", Profile("spd-ddr2-bad-checksum.toml")}, 3, ""},
      {"a halted machine, as JSON",
       {"boot", "--json", Profile("spd-ddr2-bad-checksum.toml")},
       3,
       ""},
      {"an entry point that failed",
       {"boot", "--module", PD_FAULTY_DRIVER, (dir / "second-allocation.toml").string()},
       4,
       ""},
      {"a missing profile", {"boot", (dir / "missing.toml").string()}, 2, "missing.toml"},
      {"a misspelt subcommand", {"bot"}, 64, "did you mean 'boot'?"},
      {"a subcommand misspelt otherwise", {"swep"}, 64, "did you mean 'sweep'?"},
      {"no boot at all", {"boot", "--boots", "0"}, 64, "--boots"},
      {"an unknown option", {"boot", "--jsn"}, 64, "--jsn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exit_code, c.code) << run.err;
    if (*c.message == 0) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
}

TEST(ExitCodes, AProfileAloneIsBootedAndHelpListsTheCodes) {
  const ToolRun bare = RunTool({Profile("no-battery.toml")});
  const ToolRun boot = RunTool({"boot", Profile("no-battery.toml")});
  ASSERT_EQ(bare.exit_code, 0) << bare.err;
  EXPECT_EQ(bare.out, boot.out);
  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* part : {"Examples:", "Exit codes:", "64  the command line is wrong"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace tooltest
