/*
 * Runs a fault sweep over one machine profile and prints what went wrong, as text or JSON. The
 * options fill a FaultsArgs, from which RunFaults loads the profile, sets up the sweep and chooses
 * the printer. Results go to standard output and progress to standard error, so redirected output
 * stays clean of it.
 */
#include "faults_command.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "options_on_use.h"
#include "sweep/fault_sweep.h"
#include "profile/profile.h"

CLI::App* AddFaultsCommand(CLI::App& app, FaultsArgs& args) {
  CLI::App* faults = app.add_subcommand(
      "faults", "boot the profile once per injectable call of its clean boot, that call failing");
  // The lambda keeps a reference to the arguments, so they must outlive the parsing of the command
  // line.
  DeclareOptionsOnUse(faults, [&args](CLI::App& sub) {
    sub.add_option("profile", args.profile_file, "machine profile (TOML)");
    sub.add_option("--jobs", args.jobs, "boots at once (default: one per processor)");
    sub.add_option("--timeout", args.timeout_seconds, "seconds after which a boot counts as hung")
        ->check(CLI::Range(1u, 3600u));
    sub.add_flag("--json", args.json, "print the result as JSON");
    sub.add_option("--module", args.module, "driver module to load");
  });
  return faults;
}

namespace {

std::string Describe(const sim::FaultPoint& point) {
  return point.kind + " #" + std::to_string(point.nth);
}

void PrintText(const profile::Profile& machine, const sim::FaultSweepResult& result) {
  // A profile without a name is shown by its source instead.
  std::cout << "fault sweep of " << (machine.name.empty() ? machine.source : machine.name) << ": "
            << result.boots << " boots (";
  for (size_t i = 0; i < result.calls.size(); ++i) {
    std::cout << (i ? ", " : "") << result.calls[i].first << " " << result.calls[i].second;
  }
  std::cout << "), " << result.findings.size() << " findings\n";
  for (const sim::FaultFinding& f : result.findings) {
    std::cout << "  " << Describe(f.point) << " failing: " << f.problem << "\n";
  }
}

void PrintJson(const sim::FaultSweepResult& result) {
  nlohmann::json calls = nlohmann::json::object();
  // The JSON object orders the kinds by key, while the text output keeps the order of the sweep.
  for (const auto& [kind, count] : result.calls) calls[kind] = count;
  nlohmann::json findings = nlohmann::json::array();
  for (const sim::FaultFinding& f : result.findings) {
    findings.push_back({{"kind", f.point.kind}, {"nth", f.point.nth}, {"problem", f.problem}});
  }
  std::cout
      << nlohmann::json{{"calls", calls}, {"boots", result.boots}, {"findings", findings}}.dump(2)
      << "\n";
}

}  // namespace

int RunFaults(const FaultsArgs& args) {
  profile::Profile machine = args.profile_file.empty() ? profile::DefaultProfile()
                                                       : profile::LoadProfile(args.profile_file);
  sim::FaultSweepOptions options;
  options.module_path = args.module;
  // hardware_concurrency may return 0 when the count is unknown; the maximum keeps at least one
  // job.
  options.jobs = args.jobs != 0 ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
  options.timeout_seconds = args.timeout_seconds;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  if (terminal) {
    // Each report overwrites the last: the carriage return goes back to the line start and the
    // escape sequence erases what a longer earlier line left behind. The newline comes only with
    // the final boot, so later output starts on a fresh line.
    options.progress = [](size_t done, size_t total, const sim::FaultPoint& point) {
      std::cerr << "\rfault sweep: " << done << "/" << total << " boots, last " << Describe(point)
                << "\x1b[K" << std::flush;
      if (done == total) std::cerr << "\n";
    };
  }
  const sim::FaultSweepResult result = sim::RunFaultSweep(machine, options);
  if (args.json) {
    PrintJson(result);
  } else {
    PrintText(machine, result);
  }
  // A load or sweep that throws does not get here; main catches the exception and returns 2, which
  // keeps trouble apart from findings.
  return result.findings.empty() ? 0 : 1;
}
