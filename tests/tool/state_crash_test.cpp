// The state a boot leaves is one unit: the tool killed at any step of writing it leaves the
// state of the boot before or of the boot after, never a mix, and the next run cleans up.
#include <gtest/gtest.h>

#include <csignal>

#include "boot/boot_state.h"
#include "run_tool.h"

namespace tooltest {
namespace {

// Everything the next boot starts from, as comparable bytes.
std::vector<uint8_t> Contents(const sim::BootState& state) {
  std::vector<uint8_t> bytes = state.variables.Serialize();
  bytes.push_back(state.variables_seeded);
  if (state.cmos) bytes.insert(bytes.end(), state.cmos->begin(), state.cmos->end());
  return bytes;
}

bool HasTemporaryFiles(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp.") != std::string::npos) return true;
  }
  return false;
}

ToolRun Boot(const std::filesystem::path& profile, const std::filesystem::path& state,
             const std::vector<std::string>& env = {}) {
  return RunTool({"boot", profile.string(), "--state", state.string()}, env);
}

// The first boot applies a CMOS request (CMOS and "Setup" change); the second, with the EC's
// request flag dropped, withdraws it (both change again).
TEST(StateCrash, AKillAtEveryWriteStepLeavesTheStateOfOneBoot) {
  const std::filesystem::path root = FreshFolder("crash");
  const std::filesystem::path apply = PD_SOURCE_DIR "/profiles/cmos-request-55.toml";
  const std::filesystem::path withdraw = root / "withdraw.toml";
  WriteText(withdraw, "include = \"" + apply.string() + "\"\n[ec.ram]\n0xF9 = 0\n");
  const std::filesystem::path before = root / "before";
  ASSERT_EQ(Boot(apply, before).exit_code, 0);
  const std::filesystem::path reference = root / "reference";
  std::filesystem::copy(before, reference);
  ASSERT_EQ(Boot(withdraw, reference).exit_code, 0);
  const std::vector<uint8_t> old_state = Contents(sim::BootState::Load(before));
  const std::vector<uint8_t> new_state = Contents(sim::BootState::Load(reference));
  ASSERT_NE(old_state, new_state);

  int kill_points = 0;
  for (int point = 1; point < 100; ++point) {
    const std::filesystem::path work = root / ("kill-" + std::to_string(point));
    std::filesystem::copy(before, work);
    ToolRun run = Boot(withdraw, work, {"PD_CRASH_AT_WRITE_POINT=" + std::to_string(point)});
    if (run.signal == 0) {
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(Contents(sim::BootState::Load(work)), new_state);
      break;
    }
    ++kill_points;
    EXPECT_EQ(run.signal, SIGKILL);
    const std::vector<uint8_t> left = Contents(sim::BootState::Load(work));
    EXPECT_TRUE(left == old_state || left == new_state) << "kill point " << point;
    EXPECT_FALSE(HasTemporaryFiles(work)) << "kill point " << point << ": leftovers stay";
  }
  // Created, half written, written, flushed, renamed, folder flushed.
  EXPECT_EQ(kill_points, 6);
  std::filesystem::remove_all(root);
}

// A folder written by the earlier three-file layout is read, and replaced by the one file.
TEST(StateCrash, TheOlderThreeFileLayoutIsReadAndReplaced) {
  const std::filesystem::path dir = FreshFolder("legacy");
  sim::VariableStore store;
  const EFI_GUID guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const uint8_t data[3] = {1, 2, 3};
  ASSERT_EQ(store.Set(u"Kept", guid, 7, sizeof data, data), EFI_SUCCESS);
  store.Save(dir / "variables.bin");
  WriteText(dir / "cmos.bin", std::string(256, '\x5A'));
  WriteText(dir / "seeded", "");
  WriteText(dir / "cmos.bin.tmp.1234", "half");

  sim::BootState state = sim::BootState::Load(dir);
  EXPECT_TRUE(state.variables_seeded);
  ASSERT_TRUE(state.cmos.has_value());
  EXPECT_EQ((*state.cmos)[0x10], 0x5A);
  EXPECT_EQ(state.variables.Serialize(), store.Serialize());
  EXPECT_FALSE(std::filesystem::exists(dir / "cmos.bin.tmp.1234"));

  state.Save(dir);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"state.bin"});
  EXPECT_EQ(Contents(sim::BootState::Load(dir)), Contents(state));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tooltest
