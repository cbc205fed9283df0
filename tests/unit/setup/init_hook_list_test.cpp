// The setup hooks' places in the start-up hook list.
#include <gtest/gtest.h>

#include <iterator>

#include "core/hook_list.h"
#include "setup/setup_hooks.h"

namespace {

// The seven hooks sit in the start-up list after the two empty hooks, in their order of running.
TEST(InitHookList, RunsTheSetupHooksInOrder) {
  const HOOK_FUNCTION expected[] = {
      SetCmosErrorFlag,  ApplyCmosErrorDefaults, RegisterSpdCheck,          HandleCmosRequestFlags,
      ProgramEcSetupBit, SyncNetworkStackVar,    InstallSetupMarkerProtocol};
  size_t next = 0;
  size_t position = 0;
  size_t empty_hooks_before = 0;
  for (; InitHookList[position] != nullptr; ++position) {
    if (next < std::size(expected) && InitHookList[position] == expected[next]) {
      ++next;
    } else if (InitHookList[position] == EmptyHook && next == 0) {
      ++empty_hooks_before;
    }
  }
  EXPECT_EQ(next, std::size(expected));
  EXPECT_EQ(empty_hooks_before, 2u);
}

}  // namespace
