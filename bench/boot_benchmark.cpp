// Host time of what the tool does, each with its own figure, side by side in one run:
//  - one whole `platform-sim boot` process (start-up, profile, module, boot, report, output),
//    of the default profile and of a dead EC, and `/bin/true` beside them;
//  - a boot with its report inside a long run, from a parsed profile (and the boot alone);
//  - a dead-EC boot (every EC transaction runs out of polls);
//  - a sweep of the 1,536-machine family over all processors, in machines per core-second;
//  - the peak memory of `platform-sim boot --boots 1000 --json`.
// Boots whose names end in "Loops" run with the machine's wait answers off, so the driver's
// loops make every read: the same build's figure before the answers. With PD_BENCH_BASELINE set
// to another build folder (of the main branch, say), that build's tool and benchmark run in the
// same run. The table of figures at the end gives each as a ratio (bench/README.md).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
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

// Machines made while it lives answer whole waits, or leave them to the driver's loops.
class WaitAnswers {
 public:
  explicit WaitAnswers(bool answer) { sim::Machine::SetAnswerWaitsByDefault(answer); }
  ~WaitAnswers() { sim::Machine::SetAnswerWaitsByDefault(true); }
  WaitAnswers(const WaitAnswers&) = delete;
  WaitAnswers& operator=(const WaitAnswers&) = delete;
};

void BootProfile(benchmark::State& state, const profile::Profile& machine, Output output,
                 bool answer_waits = true) {
  const WaitAnswers answers(answer_waits);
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

void BM_BootDefaultProfileLoops(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), Output::kJson, false);
}
BENCHMARK(BM_BootDefaultProfileLoops)->Unit(benchmark::kMicrosecond);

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

void BM_BootDefaultProfileNoReportLoops(benchmark::State& state) {
  BootProfile(state, profile::DefaultProfile(), Output::kNone, false);
}
BENCHMARK(BM_BootDefaultProfileNoReportLoops)->Unit(benchmark::kMicrosecond);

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
void DeadEcBoot(benchmark::State& state, bool answer_waits) {
  const WaitAnswers answers(answer_waits);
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
void BM_BootDeadEc(benchmark::State& state) {
  DeadEcBoot(state, true);
}
BENCHMARK(BM_BootDeadEc)->Unit(benchmark::kMillisecond);

void BM_BootDeadEcLoops(benchmark::State& state) {
  DeadEcBoot(state, false);
}
BENCHMARK(BM_BootDeadEcLoops)->Unit(benchmark::kMillisecond);

// The built-in profile as every `platform-sim boot` without a profile file gets it: the machine
// the program carries, built from its parsed form (the name is kept from when it was parsed from
// its text, so that a baseline build's figure of the same name lines up).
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

struct ProcessRun {
  long peak_kib = 0;
  double cpu_seconds = 0;   // user and system, its children's included
  double wall_seconds = 0;  // spawn to exit
};

// Runs `program` with `args` and `env` added to this environment, its output to /dev/null.
ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  auto replaced = [&env](const char* entry) {  // a variable `env` sets again
    const char* equals = std::strchr(entry, '=');
    const size_t name = equals == nullptr ? std::strlen(entry) : size_t(equals - entry);
    return std::any_of(env.begin(), env.end(), [&](const std::string& e) {
      return e.size() > name && e[name] == '=' && e.compare(0, name, entry, name) == 0;
    });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) envp.push_back(*e);
  }
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed");
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {usage.ru_maxrss, seconds(usage.ru_utime) + seconds(usage.ru_stime), wall.count()};
}

long RunTool(const std::vector<std::string>& args) {
  return RunProgram(PD_TOOL, args).peak_kib;
}

// Another build's folder (PD_BENCH_BASELINE), or empty.
std::string BaselineBuild() {
  const char* folder = std::getenv("PD_BENCH_BASELINE");
  return folder == nullptr ? std::string() : std::string(folder);
}

// One whole `platform-sim boot` process of `tool`, wall time from spawn to exit.
void ToolBootProcess(benchmark::State& state, const std::string& tool,
                     const std::vector<std::string>& args, const std::vector<std::string>& env) {
  for (auto _ : state) RunProgram(tool, args, env);
}

// A sweep process of `tool` over the 1,536-machine family, with its processor time as a counter.
void SweepProcess(benchmark::State& state, const std::string& tool) {
  const std::vector<std::string> args{"sweep", "--family",
                                      SourcePath("sweeps/straps-generations-battery.toml")};
  double cpu_seconds = 0;
  for (auto _ : state) cpu_seconds += RunProgram(tool, args).cpu_seconds;
  state.counters["core_s"] = benchmark::Counter(cpu_seconds, benchmark::Counter::kAvgIterations);
}

struct Process {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;
};

// Two processes in turn, so that both meet the machine at the same speed: `ratio` is the
// second's wall time over the first's, from the same moments of the run (two benchmarks run one
// after the other see the machine's speed drift between them). Each iteration runs each process
// twice and times the second run, which follows one of its own kind: the kernel's deferred
// clean-up of a process lands on the next one, and each is charged its own, as when run apart.
void ProcessPair(benchmark::State& state, const Process& first, const Process& second) {
  double first_s = 0, second_s = 0;
  auto timed_after_one_more = [](const Process& p) {
    RunProgram(p.program, p.args, p.env);
    return RunProgram(p.program, p.args, p.env).wall_seconds;
  };
  for (auto _ : state) {
    first_s += timed_after_one_more(first);
    second_s += timed_after_one_more(second);
  }
  state.counters["ratio"] = second_s / first_s;
  state.counters["first_ms"] =
      benchmark::Counter(first_s * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["second_ms"] =
      benchmark::Counter(second_s * 1e3, benchmark::Counter::kAvgIterations);
}

void RegisterProcesses() {
  const std::string dead_ec = SourcePath("profiles/dead-ec.toml");
  std::vector<Process> processes = {
      {"BM_TrueProcess", "/bin/true", {}, {}},
      {"BM_ToolBootProcess", PD_TOOL, {"boot"}, {}},
      {"BM_ToolBootProcessDeadEc", PD_TOOL, {"boot", dead_ec}, {}},
      {"BM_ToolBootProcessDeadEcLoops", PD_TOOL, {"boot", dead_ec}, {"PD_SIM_WAIT_LOOPS=1"}},
  };
  const std::string baseline = BaselineBuild();
  if (!baseline.empty()) {
    const std::string tool = baseline + "/tool/platform-sim";
    processes.push_back({"BM_BaselineToolBootProcess", tool, {"boot"}, {}});
    processes.push_back({"BM_BaselineToolBootProcessDeadEc", tool, {"boot", dead_ec}, {}});
  }
  for (const Process& p : processes) {
    benchmark::RegisterBenchmark(p.name, ToolBootProcess, p.program, p.args, p.env)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  const Process true_process{"", "/bin/true", {}, {}};
  const Process boot_process{"", PD_TOOL, {"boot"}, {}};
  const Process dead_ec_process{"", PD_TOOL, {"boot", dead_ec}, {}};
  benchmark::RegisterBenchmark("BM_ToolBootProcessPairedWithTrue", ProcessPair, true_process,
                               boot_process)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ToolBootProcessDeadEcPaired", ProcessPair, boot_process,
                               dead_ec_process)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ToolSweepProcess", SweepProcess, std::string(PD_TOOL))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
  if (!baseline.empty()) {
    benchmark::RegisterBenchmark("BM_BaselineToolSweepProcess", SweepProcess,
                                 baseline + "/tool/platform-sim")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
}

// `--boots 1000 --json`: wall time, and the process's peak memory as a counter.
void BM_ToolThousandBootsJson(benchmark::State& state) {
  long peak_kib = 0;
  for (auto _ : state)
    peak_kib = std::max(peak_kib, RunTool({"boot", "--boots", "1000", "--json"}));
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024.0;
}
BENCHMARK(BM_ToolThousandBootsJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Processor time of this process and of the children it has waited for (the sweep's workers).
double ProcessorSeconds() {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  return total;
}

// The 1,536 machines of sweeps/straps-generations-battery.toml over every processor.
void BM_SweepStrapsGenerationsBattery(benchmark::State& state) {
  const profile::Profile base = profile::DefaultProfile();
  const sim::MachineFamily family =
      sim::LoadMachineFamily(SourcePath("sweeps/straps-generations-battery.toml"));
  sim::SweepOptions options;
  options.jobs = std::max(1u, std::thread::hardware_concurrency());
  size_t machines = 0;
  const double cpu_before = ProcessorSeconds();
  for (auto _ : state) {
    const sim::SweepTable table = sim::RunSweep(base, family, options);
    machines = table.rows.size();
    if (table.errors != 0) state.SkipWithError("machines with errors");
  }
  state.counters["machines"] = static_cast<double>(machines);
  state.counters["core_s"] =
      benchmark::Counter(ProcessorSeconds() - cpu_before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SweepStrapsGenerationsBattery)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// ---- The figures: medians of the repetitions, side by side ----

// Median seconds per iteration and median counters of every benchmark, by name.
struct Medians {
  std::map<std::string, double> seconds;
  std::map<std::string, std::map<std::string, double>> counters;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The console output as usual, and every repetition kept for the figures (or, when only the
// aggregates are reported, the medians Google Benchmark worked out).
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  FigureReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type != Run::RT_Iteration && !median) continue;
      Repetitions& kept =
          median ? medians_[run.run_name.function_name] : repetitions_[run.run_name.function_name];
      kept.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      for (const auto& [counter, value] : run.counters) kept.counters[counter].push_back(value);
    }
  }

  Medians Collect() const {
    Medians medians;
    for (const auto* kept : {&medians_, &repetitions_}) {  // the repetitions' own where there are
      for (const auto& [name, runs] : *kept) {
        medians.seconds[name] = Median(runs.seconds);
        for (const auto& [counter, values] : runs.counters) {
          medians.counters[name][counter] = Median(values);
        }
      }
    }
    return medians;
  }

 private:
  struct Repetitions {
    std::vector<double> seconds;
    std::map<std::string, std::vector<double>> counters;
  };
  std::map<std::string, Repetitions> repetitions_;
  std::map<std::string, Repetitions> medians_;
};

// The in-process boots of one build's benchmark (`program`), run as a child for one repetition
// with its output in JSON: real time per iteration, by name, added to `seconds`.
void ChildBootRun(const std::string& program, std::map<std::string, std::vector<double>>& seconds) {
  const std::string out = "/tmp/pd-bench-boots-" + std::to_string(getpid()) + ".json";
  RunProgram(program,
             {"--benchmark_filter=^BM_BootDefaultProfile(NoReport)?$",
              "--benchmark_out_format=json", "--benchmark_out=" + out},
             {"PD_BENCH_BASELINE="});
  std::FILE* file = std::fopen(out.c_str(), "r");
  if (file == nullptr) throw std::runtime_error("no results of " + program + " in " + out);
  const nlohmann::json results = nlohmann::json::parse(file);
  std::fclose(file);
  std::remove(out.c_str());
  for (const nlohmann::json& run : results.at("benchmarks")) {
    if (run.value("run_type", "") != "iteration") continue;
    const std::string unit = run.value("time_unit", "ns");
    const double scale = unit == "s" ? 1 : unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : 1e-9;
    seconds[run.at("run_name").get<std::string>()].push_back(run.at("real_time").get<double>() *
                                                             scale);
  }
}

// The in-process boots of this build and of the baseline build, each build's own benchmark run
// as a child in turn with the other's, once per repetition: the ratio of their medians, by name.
// Taken apart (this build's boots early in the run, the baseline's minutes later), the ratio
// would carry the machine's drift between the two.
std::map<std::string, double> BaselineBootRatios(const std::string& baseline, int repetitions) {
  std::map<std::string, std::vector<double>> own, base;
  for (int r = 0; r < repetitions; ++r) {
    ChildBootRun("/proc/self/exe", own);
    ChildBootRun(baseline + "/bench/boot_benchmark", base);
  }
  std::map<std::string, double> ratios;
  for (const auto& [name, values] : own) {
    const auto b = base.find(name);
    if (b != base.end() && Median(b->second) > 0) {
      ratios[name] = Median(values) / Median(b->second);
    }
  }
  return ratios;
}

// One line of the table: a figure, its ratio to what it is held against, and the goal.
void PrintFigure(const char* what, double value, const char* unit, const char* against,
                 double ratio, const char* goal) {
  if (value == 0 || ratio == 0) {
    std::printf("  %-44s %15s %9s %-36s %s\n", what, "not run", "", against, goal);
    return;
  }
  std::printf("  %-44s %10.3f %-4s %8.2fx %-36s %s\n", what, value, unit, ratio, against, goal);
}

// `baseline`: the ratios of the in-process boots to the baseline build's, by name.
void PrintFigures(const Medians& m, const std::map<std::string, double>& baseline) {
  auto s = [&m](const char* name) {
    const auto it = m.seconds.find(name);
    return it == m.seconds.end() ? 0.0 : it->second;
  };
  auto counter = [&m](const char* name, const char* counter) {
    const auto it = m.counters.find(name);
    if (it == m.counters.end()) return 0.0;
    const auto c = it->second.find(counter);
    return c == it->second.end() ? 0.0 : c->second;
  };
  auto ratio = [](double a, double b) { return b == 0 ? 0.0 : a / b; };
  std::printf("\nFigures (medians of each benchmark's repetitions, ratios taken in this run):\n");
  std::printf("  %-44s %15s %9s %-36s %s\n", "figure", "value", "ratio", "to", "goal");
  const double default_process = s("BM_ToolBootProcess");
  PrintFigure("dead-EC boot process", counter("BM_ToolBootProcessDeadEcPaired", "second_ms"), "ms",
              "the default boot process, in turn",
              counter("BM_ToolBootProcessDeadEcPaired", "ratio"), "at most 1.5x");
  PrintFigure("dead-EC boot process, loops", s("BM_ToolBootProcessDeadEcLoops") * 1e3, "ms",
              "the default boot process",
              ratio(s("BM_ToolBootProcessDeadEcLoops"), default_process), "before the answers");
  PrintFigure("dead-EC boot in-process", s("BM_BootDeadEc") * 1e3, "ms", "the same with loops",
              ratio(s("BM_BootDeadEc"), s("BM_BootDeadEcLoops")), "");
  struct Steady {
    const char* what;
    const char* name;
    const char* loops;
    const char* goal;
  };
  const Steady steady[] = {
      {"steady-state boot with its report", "BM_BootDefaultProfile", "BM_BootDefaultProfileLoops",
       "at most 300 us"},
      {"steady-state boot alone", "BM_BootDefaultProfileNoReport",
       "BM_BootDefaultProfileNoReportLoops", "at most 150 us"},
  };
  for (const Steady& figure : steady) {
    PrintFigure(figure.what, s(figure.name) * 1e6, "us", "the same with loops",
                ratio(s(figure.name), s(figure.loops)), figure.goal);
    const auto base = baseline.find(figure.name);
    if (base != baseline.end()) {
      PrintFigure(figure.what, s(figure.name) * 1e6, "us", "the baseline build's, in turn",
                  base->second, figure.goal);
    }
  }
  PrintFigure("platform-sim boot process", counter("BM_ToolBootProcessPairedWithTrue", "second_ms"),
              "ms", "/bin/true, in turn", counter("BM_ToolBootProcessPairedWithTrue", "ratio"),
              "at most 3x");
  PrintFigure("platform-sim boot process", default_process * 1e3, "ms", "/bin/true, apart",
              ratio(default_process, s("BM_TrueProcess")), "");
  if (s("BM_BaselineToolBootProcess") != 0) {
    PrintFigure("platform-sim boot process", default_process * 1e3, "ms", "the baseline build's",
                ratio(default_process, s("BM_BaselineToolBootProcess")), "");
    PrintFigure("dead-EC boot process", s("BM_ToolBootProcessDeadEc") * 1e3, "ms",
                "the baseline build's",
                ratio(s("BM_ToolBootProcessDeadEc"), s("BM_BaselineToolBootProcessDeadEc")), "");
  }
  const double machines = counter("BM_SweepStrapsGenerationsBattery", "machines");
  const double per_core_s = ratio(machines, counter("BM_SweepStrapsGenerationsBattery", "core_s"));
  PrintFigure("sweep, machines per core-second", per_core_s, "", "883 (issue's figure)",
              per_core_s / 883.0, "at least 2,500");
  const double process_per_core_s = ratio(machines, counter("BM_ToolSweepProcess", "core_s"));
  const double base_per_core_s = ratio(machines, counter("BM_BaselineToolSweepProcess", "core_s"));
  if (base_per_core_s != 0) {
    PrintFigure("sweep process, machines per core-second", process_per_core_s, "",
                "the baseline build's", ratio(process_per_core_s, base_per_core_s), "");
  } else {
    PrintFigure("sweep process, machines per core-second", process_per_core_s, "",
                "the in-process sweep", ratio(process_per_core_s, per_core_s), "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 1;  // the two builds' boots run in turn as many times
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string flag = "--benchmark_repetitions=";
    if (arg.rfind(flag, 0) == 0) repetitions = std::max(1, std::atoi(arg.c_str() + flag.size()));
  }
  RegisterProcesses();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::map<std::string, double> baseline;
  if (!BaselineBuild().empty()) {
    baseline = BaselineBootRatios(BaselineBuild(), repetitions);
  }
  PrintFigures(reporter.Collect(), baseline);
  benchmark::Shutdown();
  return 0;
}
