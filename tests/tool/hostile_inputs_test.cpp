// Hostile inputs to the tool as a user gives them: named pipes where files belong, files far
// larger than any machine's, a table the driver grows past what its entry point describes, and a
// state folder that holds the user's own files. Each run is bounded in time (RunTool) and in
// memory (its peak resident set, measured by the kernel).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "run_tool.h"

namespace tooltest {
namespace {

const std::string kDefault = PD_SOURCE_DIR "/profiles/default.toml";

std::string Including(const std::string& rest) {
  return "include = \"" + kDefault + "\"\n" + rest;
}

std::vector<std::string> InFolder(std::vector<std::string> args, const std::string& dir) {
  for (std::string& a : args) {
    if (auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir);
  }
  return args;
}

TEST(HostileFiles, ANamedPipeIsRefusedAtOnceWhereverAFileIsRead) {
  const std::filesystem::path dir = FreshFolder("pipes");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "state");
  ASSERT_EQ(mkfifo((dir / "state" / "state.bin").c_str(), 0600), 0);
  WriteText(dir / "dump.toml", Including("[smbios]\ndump = \"pipe\"\n"));
  WriteText(dir / "dsdt.toml", Including("[acpi]\ndsdt = \"pipe\"\n"));
  WriteText(dir / "include.toml", "include = \"pipe\"\n");
  const struct {
    const char* what;
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::string names;
  } cases[] = {
      {"the profile", {"boot", "@/pipe"}, "@/pipe"},
      {"the state file", {"boot", "--state", "@/state"}, "@/state/state.bin"},
      {"the family of a sweep", {"sweep", "--family", "@/pipe"}, "@/pipe"},
      {"the first report of a diff", {"diff", "@/pipe", kDefault}, "@/pipe"},
      {"the second report of a diff", {"diff", kDefault, "@/pipe"}, "@/pipe"},
      {"an SMBIOS dump", {"boot", "@/dump.toml"}, "smbios.dump"},
      {"a DSDT", {"boot", "@/dsdt.toml"}, "acpi.dsdt"},
      {"an include", {"boot", "@/include.toml"}, "include"},
      {"the driver module", {"boot", "--module", "@/pipe"}, "@/pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(InFolder(c.args, dir.string()));
    EXPECT_EQ(run.signal, 0) << "did not end by itself";
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(InFolder({c.names}, dir.string())[0]), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
  }
  std::filesystem::remove_all(dir);
}

// Every file in the folder with its contents, the tool's own state file left out.
std::map<std::string, std::string> UserFiles(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "state.bin") files[name] = ReadText(entry.path());
  }
  return files;
}

TEST(HostileFiles, AStateFolderLosesOnlyTheToolsOwnTemporaryFiles) {
  const std::filesystem::path dir = FreshFolder("state-folder");
  const std::filesystem::path state = dir / "state";
  ASSERT_EQ(RunTool({"boot", "--state", state.string()}).exit_code, 0);
  // The user's files, some of them named much like the tool's temporary files.
  for (const char* name : {"notes.tmp.txt", "state.bin.tmp.backup", "my.tmp.1", "state.bin.old"}) {
    WriteText(state / name, std::string("kept: ") + name);
  }
  const std::map<std::string, std::string> theirs = UserFiles(state);
  WriteText(state / "state.bin.tmp.4242", "left by a write that was killed");

  const ToolRun again = RunTool({"boot", "--state", state.string()});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(UserFiles(state), theirs) << "the leftover goes, nothing else";

  // A refused boot changes nothing at all.
  std::filesystem::resize_file(state / "state.bin", 20);
  const std::string truncated = ReadText(state / "state.bin");
  const ToolRun refused = RunTool({"boot", "--state", state.string()});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("corrupt state file"), std::string::npos) << refused.err;
  EXPECT_EQ(UserFiles(state), theirs);
  EXPECT_EQ(ReadText(state / "state.bin"), truncated);
  std::filesystem::remove_all(dir);
}

// A 3.x dump (the table's length is only its maximum) of `count` 4-byte type-200 structures,
// then the end-of-table structure.
std::string TinyStructureDump(size_t count) {
  std::string table;
  for (size_t i = 0; i < count; ++i) {
    table += std::string{'\xC8', '\x04', static_cast<char>(i), static_cast<char>(i >> 8), 0, 0};
  }
  table += std::string{'\x7F', '\x04', '\xFF', '\xFF', 0, 0};
  std::string entry(32, '\0');
  std::memcpy(entry.data(), "_SM3_", 5);
  entry[6] = 0x18;
  entry[7] = 3;
  entry[10] = 1;
  const uint32_t length = static_cast<uint32_t>(table.size());
  std::memcpy(entry.data() + 12, &length, 4);
  entry[16] = 32;
  uint8_t sum = 0;
  for (int i = 0; i < 0x18; ++i) sum = static_cast<uint8_t>(sum + entry[i]);
  entry[5] = static_cast<char>(-sum);
  return entry + table;
}

// Peak memory of a boot, whatever the inputs: the inputs are bounded in size (a DSDT file 4 MiB,
// an SMBIOS dump 16 MiB and 65535 structures, a profile 4 MiB), each read once into one buffer,
// so the largest accepted input boots within a fixed bound. The sanitizer build keeps freed
// memory in quarantine and shadows the rest, so its bound is larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKib = 512 << 10;
#else
constexpr long kPeakBoundKib = 128 << 10;
#endif

TEST(HostileFiles, HugeInputsAreRefusedOrBootWithinTheMemoryBound) {
  const std::filesystem::path dir = FreshFolder("huge");
  // A DSDT whose table is 51 bytes, followed by a sparse GiB of zeros.
  std::string dsdt(51, '\0');
  std::memcpy(dsdt.data(), "DSDT\x33\x00\x00\x00\x02", 9);
  WriteText(dir / "big.aml", dsdt);
  std::filesystem::resize_file(dir / "big.aml", 1ull << 30);
  WriteText(dir / "huge.bin", TinyStructureDump(16 * 1024 * 1024 / 6 - 10));
  WriteText(dir / "many.bin", TinyStructureDump(65534));
  WriteText(dir / "big-dsdt.toml", Including("[acpi]\ndsdt = \"big.aml\"\n"));
  WriteText(dir / "huge.toml", Including("[smbios]\ndump = \"huge.bin\"\n"));
  WriteText(dir / "many.toml", Including("[smbios]\ndump = \"many.bin\"\n"));
  const struct {
    const char* what;
    std::string profile;
    int exit_code;
    std::string message;
  } cases[] = {
      {"a GiB of DSDT", "big-dsdt.toml", 2, "big.aml: larger than 4194304 bytes"},
      {"2.8 million structures in 16 MiB", "huge.toml", 2, "more than 65535 structures"},
      {"the most structures a table holds", "many.toml", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool({"boot", "--json", (dir / c.profile).string()});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_LE(run.peak_rss_kib, kPeakBoundKib);
    if (c.exit_code == 0) {
      EXPECT_EQ(nlohmann::json::parse(run.out)["smbios"].size(), 65535u);
    }
  }
  std::filesystem::remove_all(dir);
}

// A 2.x table of 833 bytes plus an OEM structure of one long string: the driver's updates grow it
// past the 65535 bytes a 2.x entry point can give.
TEST(HostileFiles, ADumpItsEntryPointCannotDescribeIsRefusedAndTheReportKept) {
  const std::filesystem::path dir = FreshFolder("grown");
  WriteText(dir / "grown.toml",
            Including("[[smbios.structures]]\ntype = 200\nhandle = 0x00C8\ndata = \"01\"\n"
                      "strings = [\"" +
                      std::string(64700, 'A') + "\"]\n"));
  const ToolRun run =
      RunTool({"boot", "--json", (dir / "grown.toml").string(), "--out", (dir / "out").string()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  for (const char* part : {"grown.toml [smbios]", "smbios.bin not written", "2.x entry point"}) {
    EXPECT_NE(run.err.find(part), std::string::npos) << part << ": " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "smbios.bin"));
  const nlohmann::json printed = nlohmann::json::parse(run.out);
  EXPECT_EQ(nlohmann::json::parse(ReadText(dir / "out" / "report.json")), printed);
  for (const char* file : {"cmos.bin", "ec-ram.bin", "dsdt.aml", "timeline.svg"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / file)) << file;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tooltest
