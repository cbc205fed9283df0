/*
 * Registers the sweep subcommand and runs it once its arguments are parsed. Parsing fills a
 * SweepArgs that the caller owns, and RunSweepCommand then reads it, so parsing has to come first.
 * The run loads the profile and family, sweeps them into one table, and renders that table to the
 * requested outputs. Failures travel as exceptions up to RunSweepCommand, which turns them into an
 * exit status.
 */
#include "sweep_command.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "options_on_use.h"
#include "profile/profile.h"
#include "sweep/machine_sweep.h"
#include "sweep/sweep_progress.h"

CLI::App* AddSweepCommand(CLI::App& app, SweepArgs& args) {
  CLI::App* sweep = app.add_subcommand(
      "sweep", "boot every machine of a family (profile keys over ranges and lists) and tabulate");
  // The callback runs during parsing, after this function has returned, so it holds args by
  // reference and the caller must keep args alive until then.
  DeclareOptionsOnUse(sweep, [&args](CLI::App& sub) {
    sub.add_option("profile", args.profile_file, "base machine profile (TOML)");
    sub.add_option("--family", args.family_file, "the family: inputs and outputs (TOML)")
        ->required();
    sub.add_option("--csv", args.csv_file, "write the table as CSV to this file ('-': stdout)");
    sub.add_option("--json", args.json_file, "write the table as JSON to this file ('-': stdout)");
    sub.add_option("--jobs", args.jobs, "worker processes (default: one per processor)");
    sub.add_option("--module", args.module, "driver module to load");
  });
  sweep->footer(
      "The table goes to stdout as aligned columns, unless --csv - or --json - takes stdout.\n"
      "A family's misspelt input key, NVS field or report member is refused before any machine\n"
      "boots, naming the family file, the key and its line.\n"
      "Example: platform-sim sweep --family sweeps/straps-generations-battery.toml --csv t.csv\n"
      "Exit status: 0 every machine booted; 1 a machine failed (its row says why);\n"
      "2 trouble: the family or the profile refused, the driver not loaded, a file not written.");
  return sweep;
}

namespace {

constexpr int kRowFailed = 1;
constexpr int kTrouble = 2;

// An empty name means the output was not requested. Errors on "-" are not checked here but by the
// stdout test at the end of Sweep.
template <typename Write>
void WriteTo(const std::string& file, Write write) {
  if (file.empty()) return;
  if (file == "-") {
    write(std::cout);
    return;
  }
  std::ofstream out(file, std::ios::trunc);
  write(out);
  if (!out) throw std::runtime_error("cannot write " + file);
}

int Sweep(const SweepArgs& args) {
  const profile::Profile base = args.profile_file.empty() ? profile::DefaultProfile()
                                                          : profile::LoadProfile(args.profile_file);
  const sim::MachineFamily family = sim::LoadMachineFamily(args.family_file);
  sim::SweepOptions options;
  options.module_path = args.module;
  // hardware_concurrency may return 0 when the count is unknown; max turns that into one worker.
  options.jobs = args.jobs != 0 ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::unique_ptr<sim::SweepProgress> progress;
  // Without a terminal on stderr the callback stays unset, keeping progress updates out of
  // redirected logs.
  if (isatty(STDERR_FILENO) != 0) {
    progress = std::make_unique<sim::SweepProgress>(std::cerr);
    options.progress = [&progress](size_t done, size_t total, size_t errors) {
      progress->Update(done, total, errors);
    };
  }
  const sim::SweepTable table = sim::RunSweep(base, family, options);
  progress.reset();  // the progress line ends before anything else is written
  WriteTo(args.csv_file, [&](std::ostream& out) { sim::WriteSweepCsv(table, out); });
  WriteTo(args.json_file, [&](std::ostream& out) { out << sim::SweepJson(table).dump(2) << "\n"; });
  const bool table_on_stdout = args.csv_file == "-" || args.json_file == "-";
  if (!table_on_stdout) {
    sim::WriteSweepText(table, std::cout);
    std::cout << "\n";
  }
  // With --csv - the summary moves to stderr, so stdout carries only the data.
  sim::WriteSweepSummary(table, table_on_stdout ? std::cerr : std::cout);
  std::cout.flush();
  // Stream errors are sticky, so after the flush this one test covers every earlier write to
  // stdout.
  if (!std::cout) throw std::runtime_error("cannot write the table to stdout");
  return table.errors == 0 ? 0 : kRowFailed;
}

}  // namespace

int RunSweepCommand(const SweepArgs& args) {
  try {
    return Sweep(args);
  } catch (const std::exception& e) {
    std::cerr << "platform-sim: " << e.what() << "\n";
    return kTrouble;
  }
}
