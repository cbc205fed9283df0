// platform-sim diff: two boots compared area by area, from profiles or from saved reports; its
// exit status as diff(1)'s; hostile report files refused or handled in bounded time and memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <set>

#include "run_tool.h"

namespace {

using nlohmann::json;

std::string Profile(const std::string& name) {
  return std::string(PD_SOURCE_DIR) + "/profiles/" + name;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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
  ASSERT_TRUE(areas.contains("sw_smi"));
  EXPECT_EQ(areas["sw_smi"]["sequences"]["sw_smi"]["times_moved"], 1);
  for (const json& item : areas["sw_smi"]["differences"]) EXPECT_EQ(item["kind"], "times_moved");

  EXPECT_EQ(areas["machine"]["fields"][0]["b"], "no battery");
  EXPECT_EQ(areas["battery"]["fields"][0],
            json({{"field", "present"}, {"kind", "changed"}, {"a", true}, {"b", false}}));
  ASSERT_TRUE(areas.contains("smbios"));
  for (const json& item : areas["smbios"]["differences"]) {
    EXPECT_EQ(item["where"].get<std::string>().rfind("SMBIOS type 22 handle 0x0005", 0), 0u)
        << "only the battery structure (type 22): " << item;
  }
  for (const char* area : {"variables", "variable_store"}) {
    ASSERT_TRUE(areas.contains(area));
    for (const json& item : areas[area]["differences"]) {
      EXPECT_NE(item["where"].get<std::string>().find("VarBatInfo"), std::string::npos) << item;
    }
  }
  // The EC: the presence bytes, the battery's reads gone (one difference each, not a shift of
  // every later transaction), the presence read answering 0.
  std::string ram;
  for (const json& field : areas["ec"]["fields"]) {
    if (field["field"] == "ram bytes") ram = field["detail"];
  }
  EXPECT_NE(ram.find("0x69: 40 -> 00"), std::string::npos) << areas["ec"];
  EXPECT_NE(ram.find("0xA4: 01 -> 00"), std::string::npos) << areas["ec"];
  const json& transactions = areas["ec"]["sequences"]["transactions"];
  EXPECT_EQ(transactions["only_in_a"], 98 - 35);
  EXPECT_EQ(transactions["only_in_b"], 0);
  for (const json& item : areas["ec"]["differences"]) {
    if (item["kind"] != "changed") continue;
    EXPECT_EQ(item["where"], "EC read 0x80 offset 0xA4");
    EXPECT_EQ(item["fields"], json::parse(R"([{"field": "value", "kind": "changed",
                                               "a": "0x01", "b": "0x00"}])"));
  }
  EXPECT_EQ(transactions["changed"], 2);
}

// The text a person reads: a summary line per area, the differences in the report's terms,
// short enough to read at once.
TEST(Diff, TheTextIsShortAndInTheReportsTerms) {
  struct Case {
    const char* b;
    size_t most_lines;
    std::vector<std::string> lines;  // each found at the start of a line
  };
  const Case cases[] = {
      {"no-battery.toml",
       40,
       {"battery: present true -> false; requests 6 only in A", "ec: ram bytes 0x04: 31 -> 00",
        "  EC read 0x80 offset 0xA4: value 0x01 -> 0x00 (x2)",
        "variable_store: variable VarBatInfo {206BC44A-C8A7-4000-896F-0DA25FB37702} only in A"}},
      {"straps-k83m-second.toml",
       60,
       {"straps: bit0 1 -> 0", "nvs: fields board_subsystem_byte 0x63 -> 0xA9",
        "machine: default notebook -> straps 0x1C"}},
  };
  for (const Case& c : cases) {
    const tooltest::ToolRun run =
        tooltest::RunTool({"diff", Profile("default.toml"), Profile(c.b)});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_LE(lines.size(), c.most_lines) << run.out;
    for (const std::string& expected : c.lines) {
      bool found = false;
      for (const std::string& line : lines) found = found || line.rfind(expected, 0) == 0;
      EXPECT_TRUE(found) << expected << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("/ec/"), std::string::npos) << "no JSON pointers:\n" << run.out;
    EXPECT_EQ(run.out.find("[0]"), std::string::npos) << run.out;

    // --all lists every difference; the summary lines are the same.
    const tooltest::ToolRun all =
        tooltest::RunTool({"diff", "--all", Profile("default.toml"), Profile(c.b)});
    EXPECT_EQ(all.exit_code, 1);
    EXPECT_GT(Lines(all.out).size(), lines.size());
    EXPECT_EQ(all.out.find("--all lists them"), std::string::npos) << all.out;
  }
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
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("no differences"), std::string::npos) << run.out;

  // Of several boots' reports the first is compared (and the rest is not parsed).
  const tooltest::ToolRun boots =
      tooltest::RunTool({"boot", "--boots", "2", "--json", Profile("default.toml")});
  ASSERT_EQ(boots.exit_code, 0) << boots.err;
  const std::filesystem::path several = file.string() + ".boots.json";
  std::ofstream(several) << boots.out;
  const tooltest::ToolRun first =
      tooltest::RunTool({"diff", several.string(), Profile("default.toml")});
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  std::filesystem::remove(several);

  // With the timing section the host times differ, and only those.
  const tooltest::ToolRun timed =
      tooltest::RunTool({"diff", "--timing", "--json", file.string(), Profile("default.toml")});
  EXPECT_EQ(timed.exit_code, 1);
  const json diff = json::parse(timed.out);
  ASSERT_EQ(diff["areas"].size(), 1u) << timed.out;
  const json& timing = diff["areas"]["timing"];
  ASSERT_FALSE(timing["differences"].empty()) << timed.out;
  for (const json& item : timing["differences"]) {
    for (const json& field : item["fields"]) {
      EXPECT_NE(field["field"].get<std::string>().find("host_ns"), std::string::npos) << item;
    }
  }
  for (const json& field : timing["fields"]) {
    EXPECT_NE(field["field"].get<std::string>().find("host_ns"), std::string::npos) << field;
  }
  std::filesystem::remove(file);
}

// Exit 2 for any trouble, with the file named: never 1 (different) nor a crash or a hang.
// Arrays nested 20,000 and 100,000 deep (the second with a 1 at the bottom) are refused before
// they are parsed.
TEST(Diff, TroubleExitsTwoNamingTheFile) {
  const std::filesystem::path dir = tooltest::FreshFolder("diff-trouble");
  auto nested = [](size_t depth, const std::string& inside) {
    return "{\"hooks\": " + std::string(depth, '[') + inside + std::string(depth, ']') + "}";
  };
  struct Case {
    const char* name;
    std::string content;  // the file's text; "" for the cases made otherwise
    const char* message;
  };
  const Case cases[] = {
      {"malformed.json", "{\"hooks\": [1,", "not a JSON report"},
      {"other.json", "{\"not\": \"a report\"}", "not a boot report"},
      {"deep-20000.json", nested(20000, ""), "nested deeper than 64 levels"},
      {"deep-100000.json", nested(100000, "1"), "nested deeper than 64 levels"},
      {"missing.json", "", "cannot open"},
      {"fifo.json", "", "not a regular file"},
      {"broken.toml", "[ec\nram = 1", "broken.toml"},
  };
  mkfifo((dir / "fifo.json").c_str(), 0600);
  for (const Case& c : cases) {
    const std::string file = (dir / c.name).string();
    if (!c.content.empty()) tooltest::WriteText(file, c.content);
    for (const auto& order : {std::vector<std::string>{"diff", file, Profile("default.toml")},
                              std::vector<std::string>{"diff", Profile("default.toml"), file}}) {
      const tooltest::ToolRun run = tooltest::RunTool(order);
      EXPECT_EQ(run.signal, 0) << c.name;
      EXPECT_EQ(run.exit_code, 2) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(file), std::string::npos) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
  }
  // The two reports of the issue's kind: the same nesting, the second with a 1 at the bottom.
  for (size_t depth : {20000, 100000}) {
    const std::string a = (dir / "nested-a.json").string(), b = (dir / "nested-b.json").string();
    tooltest::WriteText(a, nested(depth, ""));
    tooltest::WriteText(b, nested(depth, "1"));
    const tooltest::ToolRun run = tooltest::RunTool({"diff", a, b});
    EXPECT_EQ(run.signal, 0) << depth;
    EXPECT_EQ(run.exit_code, 2) << depth << ": " << run.err;
    EXPECT_NE(run.err.find("nested deeper than 64 levels"), std::string::npos) << run.err;
  }
  std::filesystem::remove_all(dir);
}

// A 20 MiB report whose hooks are ten million zeros, against a real one, against itself and
// against the same with a 1 for the last zero (ten million pairs aligned):
// the peak stays within the stated bound, 16 bytes per byte of the two inputs and 64 MiB
// besides (the sanitizer build's allocator keeps freed memory a while: twice that).
TEST(Diff, AHugeFlatArrayStaysWithinItsMemoryBound) {
  const std::filesystem::path dir = tooltest::FreshFolder("diff-flat");
  const std::filesystem::path flat = dir / "flat.json", saved = dir / "saved.json",
                              last = dir / "last.json";
  for (const auto& [file, bottom] : {std::pair{flat, "0"}, std::pair{last, "1"}}) {
    std::ofstream out(file);
    out << "{\"hooks\": [0";
    for (size_t i = 2; i < (size_t{20} << 20) / 2; ++i) out << ",0";
    out << "," << bottom << "]}";
  }
  const tooltest::ToolRun report = tooltest::RunTool({"boot", "--json", Profile("default.toml")});
  ASSERT_EQ(report.exit_code, 0) << report.err;
  tooltest::WriteText(saved, report.out);
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kFactor = 2;
#else
  constexpr long kFactor = 1;
#endif
  struct Case {
    std::filesystem::path b;
    int exit_code;
  };
  for (const Case& c : {Case{saved, 1}, Case{flat, 0}, Case{last, 1}}) {
    const long input_kib = static_cast<long>(
        (std::filesystem::file_size(flat) + std::filesystem::file_size(c.b)) / 1024);
    const tooltest::ToolRun run = tooltest::RunTool({"diff", flat.string(), c.b.string()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_LE(run.peak_rss_kib, kFactor * (16 * input_kib + 64 * 1024))
        << c.b << ": peak " << run.peak_rss_kib << " KiB for " << input_kib << " KiB of input";
  }
  std::filesystem::remove_all(dir);
}

TEST(Diff, HelpGivesTheExitStatus) {
  const tooltest::ToolRun run = tooltest::RunTool({"diff", "--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("Exit status, as diff(1): 0 the two boots are the same, 1 they differ, 2"),
            std::string::npos)
      << run.out;
}

}  // namespace
