// The fault sweep finds each kind of fault, names the call behind it, and survives it: run on a
// driver module with one known fault per failing call.
#include <gtest/gtest.h>

#include "sweep/fault_sweep.h"
#include "profile/profile.h"

namespace tooltest {
namespace {

std::string FindingFor(const sim::FaultSweepResult& result, const std::string& kind, uint32_t nth) {
  for (const sim::FaultFinding& f : result.findings) {
    if (f.point.kind == kind && f.point.nth == nth) return f.problem;
  }
  return "";
}

TEST(FaultSweep, FindsTheCrashTheLeakAndTheHangOfAFaultyDriver) {
  profile::Profile machine = profile::DefaultProfile();
  sim::FaultSweepOptions options;
  options.module_path = PD_FAULTY_DRIVER;
  options.jobs = 4;
  options.timeout_seconds = 1;
  size_t progress_calls = 0;
  options.progress = [&](size_t, size_t, const sim::FaultPoint&) { ++progress_calls; };
  const sim::FaultSweepResult result = sim::RunFaultSweep(machine, options);

  EXPECT_EQ(progress_calls, result.boots);
  size_t expected_boots = 0;
  for (const auto& [kind, count] : result.calls) expected_boots += count;
  EXPECT_EQ(result.boots, expected_boots);

  const std::string crash = FindingFor(result, "allocation", 1);
  EXPECT_TRUE(crash.starts_with("crash: signal 11") || crash.starts_with("sanitizer report"))
      << crash;
  EXPECT_TRUE(FindingFor(result, "allocation", 2).starts_with("leak: 1 pool block"))
      << FindingFor(result, "allocation", 2);
  EXPECT_TRUE(FindingFor(result, "create-event", 1).starts_with("hang")) << "no hang found";
  EXPECT_EQ(result.findings.size(), 3u);
}

}  // namespace
}  // namespace tooltest
