// Host time of whole simulated boots: a fresh driver image, machine and firmware, the entry
// point and every moment of the profile, and the report.
#include <benchmark/benchmark.h>

#include "boot/boot_runner.h"
#include "boot/driver_module.h"
#include "profile/profile.h"

namespace {

void BootProfile(benchmark::State& state, const profile::Profile& machine) {
  sim::DriverModule module(sim::DefaultDriverModulePath());
  for (auto _ : state) {
    sim::BootState boot_state;
    benchmark::DoNotOptimize(sim::RunOneBoot(module, machine, 1, boot_state));
  }
}

void BM_BootDefaultProfile(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile());
}
BENCHMARK(BM_BootDefaultProfile)->Unit(benchmark::kMicrosecond);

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
