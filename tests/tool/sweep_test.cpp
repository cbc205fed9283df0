// platform-sim sweep: a family of machines booted over worker processes, one row per machine,
// the inputs each output varies with, a machine that cannot be built reported in its row, a
// family that names what no machine has refused before anything boots, and the progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "run_tool.h"
#include "sweep/sweep_progress.h"

namespace {

using nlohmann::json;

// The process id in the name keeps test programs running at the same time from writing over each
// other's families. Within one process the same name gives the same file, which the next call
// truncates, so a test is done with one family before it writes another under that name. The
// caller removes the file.
std::filesystem::path WriteFamily(const std::string& name, const std::string& text) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("pd-family-" + std::to_string(getpid()) + "-" + name);
  // The unnamed stream is closed at the end of this statement, so the whole text is on disk before
  // the tool opens it.
  std::ofstream(file) << text;
  return file;
}

// Six strap values times two battery states make twelve machines. Four workers may finish them in
// any order, yet the rows are expected in the family's order, with the last input changing
// fastest.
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
  // With "-" the JSON table goes to stdout, and the parse below takes all of stdout, so any other
  // text printed there would fail the test.
  const tooltest::ToolRun run =
      tooltest::RunTool({"sweep", "--family", family.string(), "--json", "-", "--jobs", "4"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json table = json::parse(run.out);
  ASSERT_EQ(table["machines"], 12);
  // Stops the test on a short table: indexing a const JSON array past its end is undefined, not an
  // error the loop could report.
  ASSERT_EQ(table["rows"].size(), 12u);
  EXPECT_EQ(table["errors"], 0);
  for (size_t n = 0; n < 12; ++n) {
    const json& row = table["rows"][n];
    // The integer division gives each strap value to two neighbouring rows: rows 4 and 5 both have
    // 3 * 2 = 6, row 4 with the battery and row 5 without.
    const int straps = 3 * static_cast<int>(n / 2);
    EXPECT_EQ(row["inputs"]["machine.straps"], std::to_string(straps));
    EXPECT_EQ(row["inputs"]["ec.battery.present"], n % 2 == 0 ? "true" : "false");
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", straps);
    EXPECT_EQ(row["outputs"]["/straps/value"], hex);
    EXPECT_EQ(row["outputs"]["battery"], n % 2 == 0 ? "true" : "false");
    // An output without a name is labelled by what it reads: the pointer itself, or "ec" and the
    // offset in decimal, 0xFA being 250.
    EXPECT_EQ(row["outputs"]["ec 250"], "30");  // the EC version's first character, "0"
    EXPECT_EQ(row["outputs"]["leaks"], "0");
  }
  EXPECT_EQ(table["varies_with"]["/straps/value"], json::array({"machine.straps"}));
  EXPECT_EQ(table["varies_with"]["battery"], json::array({"ec.battery.present"}));
  // An output with the same value in every row varies with nothing, and is still listed, with an
  // empty array.
  EXPECT_EQ(table["varies_with"]["leaks"], json::array());
  std::filesystem::remove(family);
}

// Exit code 1 means that the table is complete but some row holds an error; a family refused as a
// whole gives 2, as the next test expects.
TEST(Sweep, AMachineThatCannotBeBuiltIsAnErrorInItsRowAndTheOthersStillBoot) {
  // The range's ends are checked before the sweep and pass; 28 is not a timer width.
  const auto family = WriteFamily("bad.toml", R"(
[[input]]
key = "pm_timer.width"
range = [24, 32, 4]     # 24, 28, 32

[[output]]
time = true
)");
  const std::filesystem::path csv = family.string() + ".csv";
  const tooltest::ToolRun run =
      tooltest::RunTool({"sweep", "--family", family.string(), "--csv", csv.string()});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.out.find("3 machines, 1 with errors"), std::string::npos) << run.out;
  const std::string text = tooltest::ReadText(csv);
  std::vector<std::string> lines;
  std::stringstream in(text);
  // getline splits at the line feed and keeps the carriage return, which is how the checks below
  // see that CSV lines end in CR LF.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "pm_timer.width,time,error\r");
  EXPECT_EQ(lines[1].rfind("24,", 0), 0u);
  EXPECT_EQ(lines[1].back(), '\r');
  // The failed machine keeps its input and an empty time cell, so its message still falls in the
  // third column.
  EXPECT_EQ(lines[2].rfind("28,,", 0), 0u);
  EXPECT_NE(lines[2].find("width must be 24 or 32"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("32,", 0), 0u);
  // The table on stdout says the same, error column last.
  EXPECT_NE(run.out.find("width must be 24 or 32"), std::string::npos) << run.out;
  std::filesystem::remove(family);
  std::filesystem::remove(csv);
}

// A family that names what no machine has is refused before anything boots: with a driver
// module that does not exist, the refusal still comes, and nothing is tabulated.
TEST(Sweep, AMisspeltKeyFieldOrPointerIsRefusedBeforeAnyMachineBootsWithItsKeyAndLine) {
  struct Case {
    const char* what;
    const char* family;
    const char* message;  // after "FILE: "
  };
  const char* const kStraps = "[[input]]\nkey = \"machine.straps\"\nrange = [0, 3]\n";
  const std::vector<Case> cases = {
      {"an NVS field", "[[output]]\nnvs = \"board_subsystem\"\n",
       "output[0].nvs: the NVS area has no field \"board_subsystem\" (line 6); did you mean "
       "\"board_subsystem_byte\"?"},
      {"a report member", "[[output]]\ntime = true\n[[output]]\npointer = \"/strap/value\"\n",
       "output[1].pointer: the report has no member \"strap\" (line 8); did you mean "
       "\"straps\"?"},
      {"a member of a number", "[[output]]\npointer = \"/time_us/total\"\n",
       "output[0].pointer: /time_us is a number: it has no member \"total\" (line 6)"},
      {"not a pointer", "[[output]]\npointer = \"straps/value\"\n",
       "output[0].pointer: \"straps/value\" is not a JSON pointer"},
      {"an output key", "[[output]]\ntime = true\nnmae = \"t\"\n",
       "output[0].nmae: unknown key (line 7)"},
  };
  for (const Case& c : cases) {
    const auto family = WriteFamily("refused.toml", std::string(kStraps) + "\n" + c.family);
    const tooltest::ToolRun run = tooltest::RunTool(
        {"sweep", "--family", family.string(), "--module", "/nonexistent/driver.so"});
    EXPECT_EQ(run.exit_code, 2) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(family.string() + ": " + c.message), std::string::npos)
        << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    std::filesystem::remove(family);
  }
  const std::vector<Case> inputs = {
      {"a profile key", "[[input]]\nkey = \"machine.strap\"\nvalues = [1, 2]\n",
       "input[0].key: machine.strap = 1: machine.strap: unknown key (line 3)"},
      {"a value", "[[input]]\nkey = \"machine.straps\"\nvalues = [1, 300, 2]\n",
       "input[0].key: machine.straps = 300: machine.straps: value 300 out of range 0..255 (line "
       "3)"},
      {"a range's end", "[[input]]\nkey = \"machine.straps\"\nrange = [250, 260]\n",
       "input[0].key: machine.straps = 260: machine.straps: value 260 out of range"},
      {"a key in a case",
       "[[input]]\nname = \"generation\"\n[input.cases]\nnewer = \"\"\nolder = \"\"\"\n"
       "[product_data.second]\ngeneratoin = \"128\"\n\"\"\"\n",
       "input[0].cases.older: product_data.second.generatoin: unknown key (the case's line 2) "
       "(line 6)"},
  };
  for (const Case& c : inputs) {
    const auto family =
        WriteFamily("refused.toml", "\n" + std::string(c.family) + "[[output]]\ntime = true\n");
    const tooltest::ToolRun run = tooltest::RunTool(
        {"sweep", "--family", family.string(), "--module", "/nonexistent/driver.so"});
    EXPECT_EQ(run.exit_code, 2) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(family.string() + ": " + c.message), std::string::npos)
        << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    std::filesystem::remove(family);
  }
  // The same family spelt right gets as far as loading that module.
  const auto good = WriteFamily("good.toml", std::string(kStraps) + "[[output]]\ntime = true\n");
  const tooltest::ToolRun run =
      tooltest::RunTool({"sweep", "--family", good.string(), "--module", "/nonexistent/driver.so"});
  // The code is 2 here as well, so only the module's path in the message tells this failure from
  // the refusals above.
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("/nonexistent/driver.so"), std::string::npos) << run.err;
  std::filesystem::remove(good);
}

// A variable that no machine has is not an error: the run ends with 0 and the cell reads "absent".
// Columns are as wide as their longest text, two spaces apart, and the last one is not padded.
TEST(Sweep, TheTableIsPrintedInAlignedColumnsByDefault) {
  const auto family = WriteFamily("text.toml", R"(
[[input]]
key = "machine.straps"
values = [1, 200]

[[output]]
name = "subsystem id"
pointer = "/straps/decoded/board_subsystem_id"

[[output]]
variable = "NoSuchVariable"
)");
  const tooltest::ToolRun run = tooltest::RunTool({"sweep", "--family", family.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  std::stringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "machine.straps  subsystem id  NoSuchVariable") << run.out;
  EXPECT_EQ(lines[1], "--------------  ------------  --------------");
  EXPECT_EQ(lines[2], "1               0x22617E51    absent");
  EXPECT_EQ(lines[3], "200             0x22607E51    absent");
  // An output no machine has is pointed out.
  EXPECT_NE(run.out.find("NoSuchVariable: (absent in every machine"), std::string::npos) << run.out;
  std::filesystem::remove(family);

  // A label with a line break or an escape stays on its row, its control characters as \xNN.
  const auto labels = WriteFamily("labels.toml", R"(
[[input]]
name = "case"
[input.cases]
"two\nlines" = ""
"\u001b[2J" = ""

[[output]]
leaks = true
)");
  const tooltest::ToolRun shown = tooltest::RunTool({"sweep", "--family", labels.string()});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
  // The width is counted after escaping: "two\x0Alines" takes 12 characters. The row of the escape
  // character comes first although the family lists it second.
  EXPECT_EQ(shown.out.rfind("case          leaks\n------------  -----\n\\x1B[2J       0\n"
                            "two\\x0Alines  0\n",
                            0),
            0u)
      << shown.out;
  std::filesystem::remove(labels);
}

TEST(Sweep, TheProgressLineRedrawsInPlaceAndEndsOnce) {
  std::ostringstream out;
  double now = 0;
  {
    // The clock is a local variable that the test moves itself, so the rates are exact enough to
    // compare and nothing sleeps.
    sim::SweepProgress progress(out, [&now] { return now; });
    for (size_t done = 1; done <= 100; ++done) {
      now += 0.01;
      progress.Update(done, 100, done > 50 ? 1 : 0);
    }
    progress.Update(100, 100, 1);  // the sweep's last report may repeat
    progress.Finish();
  }  // and the destructor ends nothing more
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.back(), '\n');
  // 100 machines in 100 steps of 0.01 s give 100/s. The closing sequence clears the rest of the
  // terminal line, so a shorter text leaves nothing of a longer one behind.
  const std::string last = "\rsweep: 100/100 machines, 100/s, in 1 s, 1 error\x1b[K\n";
  // Without this the subtraction below would wrap around on a short text and substr would throw.
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  EXPECT_EQ(text.find(last), text.size() - last.size()) << "the last line is drawn once";
  // Redrawn at most ten times a second: one second of updates, about ten lines.
  EXPECT_LE(std::count(text.begin(), text.end(), '\r'), 12);
  // 25 machines in 5 s are 5/s, and the 75 left at that rate take 15 s.
  EXPECT_EQ(sim::SweepProgressText(25, 100, 0, 5.0),
            "sweep: 25/100 machines, 5/s, 15 s left, 0 errors");
  // With nothing done in no time there is no rate to work from, so both the rate and the time left
  // are omitted.
  EXPECT_EQ(sim::SweepProgressText(0, 100, 0, 0.0), "sweep: 0/100 machines, 0 errors");
}

}  // namespace
