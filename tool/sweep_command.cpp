#include "sweep_command.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <thread>

#include "sweep/machine_sweep.h"
#include "profile/profile.h"

CLI::App* AddSweepCommand(CLI::App& app, SweepArgs& args) {
  CLI::App* sweep = app.add_subcommand(
      "sweep", "boot every machine of a family (profile keys over ranges and lists) and tabulate");
  sweep->add_option("profile", args.profile_file, "base machine profile (TOML)");
  sweep->add_option("--family", args.family_file, "the family: inputs and outputs (TOML)")
      ->required();
  sweep->add_option("--csv", args.csv_file, "write the table as CSV to this file ('-': stdout)");
  sweep->add_option("--json", args.json_file, "write the table as JSON to this file ('-': stdout)");
  sweep->add_option("--jobs", args.jobs, "worker processes (default: one per processor)");
  sweep->add_option("--module", args.module, "driver module to load");
  return sweep;
}

namespace {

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

}  // namespace

int RunSweepCommand(const SweepArgs& args) {
  const profile::Profile base = args.profile_file.empty() ? profile::DefaultProfile()
                                                          : profile::LoadProfile(args.profile_file);
  const sim::MachineFamily family = sim::LoadMachineFamily(args.family_file);
  sim::SweepOptions options;
  options.module_path = args.module;
  options.jobs = args.jobs != 0 ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
  if (isatty(STDERR_FILENO) != 0) {
    options.progress = [](size_t done, size_t total) {
      std::cerr << "\rsweep: " << done << "/" << total << " machines\x1b[K" << std::flush;
      if (done == total) std::cerr << "\n";
    };
  }
  const sim::SweepTable table = sim::RunSweep(base, family, options);
  WriteTo(args.csv_file, [&](std::ostream& out) { sim::WriteSweepCsv(table, out); });
  WriteTo(args.json_file, [&](std::ostream& out) { out << sim::SweepJson(table).dump(2) << "\n"; });
  const bool table_on_stdout = args.csv_file == "-" || args.json_file == "-";
  sim::WriteSweepSummary(table, table_on_stdout ? std::cerr : std::cout);
  return table.errors == 0 ? 0 : 1;
}
