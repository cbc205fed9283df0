// Inputs the tool cannot use end with one line that names the file and the problem, and a
// non-zero exit, before anything boots.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace tooltest {
namespace {

// One row of the table below. `what` only labels a failure, while `args` and `message_parts` both
// go through InFolder, so a row can name paths in a folder that is known only at run time.
struct BadInput {
  const char* what;
  std::vector<std::string> args;  // "@" stands for the test's folder
  // Each part must occur somewhere in stderr; their order is not checked.
  std::vector<std::string> message_parts;
};

// Works on its own copy of the list, so the table rows keep their "@". Only the first "@" of each
// string is replaced: with dir "/tmp/x", "@/a-file" becomes "/tmp/x/a-file", and "--state" passes
// through unchanged.
std::vector<std::string> InFolder(std::vector<std::string> args, const std::string& dir) {
  for (std::string& a : args) {
    if (auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir);
  }
  return args;
}

TEST(ToolInputs, EachUnusableInputIsOneClearError) {
  const std::filesystem::path dir = FreshFolder("inputs");
  WriteText(dir / "long-include.toml", "include = \"" + std::string(300, 'a') + ".toml\"\n");
  // Makes state.bin itself a folder, so the state folder is usable and only the file expected
  // inside it is not.
  std::filesystem::create_directories(dir / "state-folder" / "state.bin");
  WriteText(dir / "a-file", "");
  const BadInput cases[] = {
      {"a folder as the profile", {"boot", "@"}, {"@", "is a folder"}},
      {"a device that never ends", {"boot", "/dev/zero"}, {"/dev/zero", "is a device"}},
      {"an include name too long for the file system",
       {"boot", "@/long-include.toml"},
       {"long-include.toml", "include", "File name too long", "line 1"}},
      {"a missing driver module",
       {"boot", "--module", "@/missing.so"},
       {"@/missing.so", "No such file"}},
      {"a state file that is a folder",
       {"boot", "--state", "@/state-folder"},
       {"@/state-folder/state.bin", "is a folder"}},
      {"a state folder that is a file", {"boot", "--state", "@/a-file"}, {"@/a-file", "folder"}},
      {"a driver module without the hook-list runner",
       {"boot", "--module", PD_DRIVER_WITHOUT_RUNNER},
       {PD_DRIVER_WITHOUT_RUNNER, "observed symbol RunHookList is missing"}},
      {"a driver module without the SMBIOS update record",
       {"boot", "--module", PD_DRIVER_WITHOUT_RECORD},
       {PD_DRIVER_WITHOUT_RECORD, "observed symbol gSmbiosLastUpdate is missing"}},
  };
  for (const BadInput& c : cases) {
    ToolRun run = RunTool(InFolder(c.args, dir.string()));
    EXPECT_EQ(run.exit_code, 2) << c.what;
    EXPECT_TRUE(run.out.empty()) << c.what << ": something booted:\n" << run.out.substr(0, 200);
    // Counting newlines holds the tool to exactly one finished line, so a second message or a
    // missing line end fails too.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    for (const std::string& part : InFolder(c.message_parts, dir.string())) {
      EXPECT_NE(run.err.find(part), std::string::npos) << c.what << ": " << run.err;
    }
  }
  std::filesystem::remove_all(dir);
}

// Variables the store refuses: the profile is refused with the variable's key and line.
TEST(ToolInputs, AProfileTheVariableStoreCannotHoldIsRefused) {
  const std::filesystem::path dir = FreshFolder("variables");
  std::string full;
  // Four variables make 240000 bytes of data and the fifth brings it to 300000. The expected key
  // variables[4] means that the first four still fit.
  for (int i = 0; i < 5; ++i) {
    full +=
        "[[variables]]\nname = \"Big" + std::to_string(i) + "\"\nguid = \"oem\"\nsize = 60000\n";
  }
  const struct {
    const char* what;
    std::string toml;
    std::string key;
    std::string problem;
  } cases[] = {
      {"hardware-error-record attribute",
       "[[variables]]\nname = \"Hw\"\nguid = \"oem\"\nattributes = 0x0F\nsize = 4\n",
       "variables[0]", "attributes 0xF"},
      {"a variable larger than the store takes",
       "[[variables]]\nname = \"Huge\"\nguid = \"oem\"\nsize = 65536\n", "variables[0]",
       "more than the 65536"},
      {"a store that runs full", full, "variables[4]", "are full"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file. The include has to stay ahead of the case's text, since
    // after a [[variables]] header TOML would take it as a key of that variable.
    WriteText(dir / "machine.toml",
              "include = \"" PD_SOURCE_DIR "/profiles/default.toml\"\n" + c.toml);
    ToolRun run = RunTool({"boot", (dir / "machine.toml").string()});
    EXPECT_EQ(run.exit_code, 2) << c.what;
    EXPECT_TRUE(run.out.empty()) << c.what;
    // "(line " checks that a line is given, not which one.
    for (const std::string& part :
         {std::string("machine.toml"), c.key, c.problem, std::string("(line ")}) {
      EXPECT_NE(run.err.find(part), std::string::npos) << c.what << ": " << run.err;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tooltest
