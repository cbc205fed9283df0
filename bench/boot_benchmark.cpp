// Host time of what the tool does, each with its own figure, side by side in one run:
//  - one whole `platform-sim boot` process (start-up, profile, module, boot, report, output);
//  - a boot with its report inside a long run, from a parsed profile (and the boot alone);
//  - a dead-EC boot (every EC transaction runs out of polls);
//  - a sweep of the 1,536-machine family over all processors;
//  - the peak memory of `platform-sim boot --boots 1000 --json`.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "boot/boot_runner.h"
#include "boot/driver_module.h"
#include "report/report_json.h"
#include "sweep/machine_sweep.h"
#include "platform/arch.h"
#include "machine/machine.h"
#include "profile/profile.h"

extern char** environ;

namespace {

std::string SourcePath(const std::string& relative) {
  return std::string(PD_SOURCE_DIR) + "/" + relative;
}

enum class Output { kNone, kRecord, kJson };

void BootProfile(benchmark::State& state, const profile::Profile& machine, Output output) {
  sim::DriverModule module(sim::DefaultDriverModulePath());
  for (auto _ : state) {
    sim::BootState boot_state;
    const sim::BootRecord record =
        sim::RunOneBoot(module, machine, 1, boot_state, nullptr, output != Output::kNone);
    if (output == Output::kJson) benchmark::DoNotOptimize(sim::ReportJson(record));
    benchmark::DoNotOptimize(record);
  }
}

// What the command-line tool does per boot: the boot, its record and the JSON report.
void BM_BootDefaultProfile(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), Output::kJson);
}
BENCHMARK(BM_BootDefaultProfile)->Unit(benchmark::kMicrosecond);

// The boot and its record, without a report.
void BM_BootDefaultProfileRecord(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), Output::kRecord);
}
BENCHMARK(BM_BootDefaultProfileRecord)->Unit(benchmark::kMicrosecond);

// The boot alone.
void BM_BootDefaultProfileNoReport(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), Output::kNone);
}
BENCHMARK(BM_BootDefaultProfileNoReport)->Unit(benchmark::kMicrosecond);

// The same boot on a state that the previous boot left (variables already in place).
void BM_BootDefaultProfileWarmState(benchmark::State& state) {
  sim::DriverModule module(sim::DefaultDriverModulePath());
  profile::Profile machine = profile::DefaultProfile();
  sim::BootState boot_state;
  sim::RunOneBoot(module, machine, 1, boot_state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim::ReportJson(sim::RunOneBoot(module, machine, 2, boot_state)));
  }
}
BENCHMARK(BM_BootDefaultProfileWarmState)->Unit(benchmark::kMicrosecond);

// A dead EC: 65,536 polls for each of five attempts of every transaction, and the report. The
// polls per boot are a counter, to compare with other machines that run the same polls.
void BM_BootDeadEc(benchmark::State& state) {
  const profile::Profile machine = profile::LoadProfile(SourcePath("profiles/dead-ec.toml"));
  sim::DriverModule module(sim::DefaultDriverModulePath());
  uint64_t polls = 0;
  for (auto _ : state) {
    sim::BootState boot_state;
    const sim::BootRecord record = sim::RunOneBoot(module, machine, 1, boot_state);
    benchmark::DoNotOptimize(sim::ReportJson(record));
    polls = 0;
    for (const sim::PortCount& port : record.port_io.ports) polls = std::max(polls, port.reads);
  }
  state.counters["polls"] = static_cast<double>(polls);
  state.counters["per_poll"] =
      benchmark::Counter(static_cast<double>(polls), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_BootDeadEc)->Unit(benchmark::kMillisecond);

// Parsing the built-in profile, which every `platform-sim boot` without a profile file does.
void BM_ParseDefaultProfile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(profile::DefaultProfile());
}
BENCHMARK(BM_ParseDefaultProfile)->Unit(benchmark::kMicrosecond);

// One port read through the architecture seam, as the driver's loops make them: a PM-timer read
// (27,000 in a default boot's delays) and an EC status poll with no EC there (a dead-EC boot).
void PortReads(benchmark::State& state, const profile::Profile& machine_profile, bool doubleword) {
  sim::Machine machine(machine_profile);
  const uint16_t port = doubleword ? machine.pm_timer().port() : machine.ec_command_port();
  sim::Machine::SetCurrent(&machine);
  constexpr int kReads = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      benchmark::DoNotOptimize(doubleword ? ArchIoRead32(port) : ArchIoRead8(port));
    }
  }
  sim::Machine::SetCurrent(nullptr);
  state.SetItemsProcessed(state.iterations() * kReads);
  state.counters["per_read"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kReads),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PmTimerRead(benchmark::State& state) {
  PortReads(state, profile::DefaultProfile(), true);
}
BENCHMARK(BM_PmTimerRead);

void BM_EcStatusPollNoEc(benchmark::State& state) {
  PortReads(state, profile::LoadProfile(SourcePath("profiles/dead-ec.toml")), false);
}
BENCHMARK(BM_EcStatusPollNoEc);

// Runs the tool with `args`, its output to /dev/null; returns its peak resident set in KiB.
long RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(PD_TOOL)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, PD_TOOL, &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + std::string(PD_TOOL));
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(std::string(PD_TOOL) + " failed");
  }
  return usage.ru_maxrss;
}

// One whole `platform-sim boot` process, wall time from spawn to exit.
void BM_ToolBootProcess(benchmark::State& state) {
  for (auto _ : state) RunTool({"boot"});
}
BENCHMARK(BM_ToolBootProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// `--boots 1000 --json`: wall time, and the process's peak memory as a counter.
void BM_ToolThousandBootsJson(benchmark::State& state) {
  long peak_kib = 0;
  for (auto _ : state)
    peak_kib = std::max(peak_kib, RunTool({"boot", "--boots", "1000", "--json"}));
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
BENCHMARK(BM_ToolThousandBootsJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The 1,536 machines of sweeps/straps-generations-battery.toml over every processor.
void BM_SweepStrapsGenerationsBattery(benchmark::State& state) {
  const profile::Profile base = profile::DefaultProfile();
  const sim::MachineFamily family =
      sim::LoadMachineFamily(SourcePath("sweeps/straps-generations-battery.toml"));
  sim::SweepOptions options;
  options.jobs = std::max(1u, std::thread::hardware_concurrency());
  size_t machines = 0;
  for (auto _ : state) {
    const sim::SweepTable table = sim::RunSweep(base, family, options);
    machines = table.rows.size();
    if (table.errors != 0) state.SkipWithError("machines with errors");
  }
  state.counters["machines"] = static_cast<double>(machines);
}
BENCHMARK(BM_SweepStrapsGenerationsBattery)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
