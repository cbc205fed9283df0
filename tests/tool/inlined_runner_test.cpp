// Hooks are seen through an inlined runner: a module whose runner the compiler expanded into the
// entry point and into a notify function still shows each hook its list ran, in its list and at
// its place, and only the firmware's two calls as callbacks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "boot/boot_session.h"
#include "profile/profile.h"
#include "report/report_json.h"

namespace tooltest {
namespace {

TEST(InlinedRunner, EveryHookIsSeenInItsListAndOnlyDispatchedCallsAreCallbacks) {
  sim::SessionOptions options;
  options.module_path = PD_INLINED_RUNNER_DRIVER;
  const nlohmann::json report = nlohmann::json::parse(
      sim::ReportJson(sim::RunBootSession(profile::DefaultProfile(), options)[0]));
  std::vector<std::string> seen;
  for (const nlohmann::json& r : report["hooks"]) {
    seen.push_back(r["moment"].get<std::string>() + " " + r["kind"].get<std::string>() + " " +
                   (r["kind"] == "hook" ? r["list"].get<std::string>() + " #" +
                                              std::to_string(r["index"].get<int>()) + " "
                                        : "") +
                   r["name"].get<std::string>() + " " + std::to_string(r["tpl"].get<int>()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "entry callback PlatformDriverEntryPoint 4",
                      "entry hook InitHookList #1 FirstHook 4",
                      "entry hook InitHookList #2 SecondHook 4",
                      "ready-to-boot callback RunReadyToBootHooks 8",
                      "ready-to-boot hook ReadyToBootHookList #1 FirstHook 8",
                      "ready-to-boot hook ReadyToBootHookList #2 FirstHook 8",
                      "ready-to-boot hook ReadyToBootHookList #3 SecondHook 8",
                  }));
}

}  // namespace
}  // namespace tooltest
