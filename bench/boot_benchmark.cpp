// Host time of whole simulated boots: a fresh driver image, machine and firmware, the entry
// point and every moment of the profile, and the report.
#include <benchmark/benchmark.h>

#include "boot/boot_runner.h"
#include "boot/driver_module.h"
#include "profile/profile.h"

namespace {

void BootProfile(benchmark::State& state, const profile::Profile& machine, bool full_report) {
  sim::DriverModule module(sim::DefaultDriverModulePath());
  for (auto _ : state) {
    sim::BootState boot_state;
    benchmark::DoNotOptimize(sim::RunOneBoot(module, machine, 1, boot_state, nullptr, full_report));
  }
}

// What the command-line tool does per boot: the boot and its full report.
void BM_BootDefaultProfile(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), true);
}
BENCHMARK(BM_BootDefaultProfile)->Unit(benchmark::kMicrosecond);

// The boot alone, as a sweep over many machines would run it.
void BM_BootDefaultProfileNoReport(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), false);
}
BENCHMARK(BM_BootDefaultProfileNoReport)->Unit(benchmark::kMicrosecond);

// The same boot on a state that the previous boot left (variables already in place).
void BM_BootDefaultProfileWarmState(benchmark::State& state) {
  sim::DriverModule module(sim::DefaultDriverModulePath());
  profile::Profile machine = profile::DefaultProfile();
  sim::BootState boot_state;
  sim::RunOneBoot(module, machine, 1, boot_state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim::RunOneBoot(module, machine, 2, boot_state));
  }
}
BENCHMARK(BM_BootDefaultProfileWarmState)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
