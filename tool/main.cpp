// platform-sim: boots machine profiles through the driver on the host platform and shows what
// the operating system would then see.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "boot/boot_session.h"
#include "command_words.h"
#include "diff_command.h"
#include "exit_codes.h"
#include "report/dump_writer.h"
#include "report/report_json.h"
#include "report/text_report.h"
#include "faults_command.h"
#include "options_on_use.h"
#include "sweep_command.h"
#include "profile/profile.h"

namespace {

struct BootArgs {
  std::string profile_file;
  bool json = false;
  bool timing = false;
  bool verbose = false;
  std::string state_dir;
  int boots = 1;
  std::string out_dir;
  std::string module;
};

int RunBoot(const BootArgs& args) {
  profile::Profile machine = args.profile_file.empty() ? profile::DefaultProfile()
                                                       : profile::LoadProfile(args.profile_file);
  sim::SessionOptions options;
  options.boots = args.boots;
  if (!args.state_dir.empty()) options.state_dir = args.state_dir;
  if (!args.module.empty()) options.module_path = args.module;
  // Each report is written as its boot ends. Several JSON reports make one array, written
  // element by element the way a whole array would be.
  // A run that fails after some boots still closes the array of the reports it wrote.
  bool first = true;
  int result = exit_code::kOk;
  const sim::JsonOptions view{args.timing};
  // A run that fails after some boots still closes the array of the reports it wrote.
  auto close_array = [&] {
    if (args.json && args.boots > 1 && !first) std::cout << "\n]\n";
  };
  // A dump that cannot be written ends the run as failed once every boot has run and written
  // its report.
  std::optional<std::string> refusal;
  const std::string smbios_input =
      machine.smbios_dump.empty() ? machine.source + " [smbios]" : machine.smbios_dump;
  try {
    sim::RunBootSession(machine, options, [&](const sim::BootRecord& record) {
      if (!args.out_dir.empty()) {
        auto refused =
            sim::WriteBootFiles(record, {args.out_dir, args.boots > 1, smbios_input}, view);
        if (!refusal) refusal = std::move(refused);
      }
      if (!args.json) {
        sim::WriteTextReport(record, std::cout, {args.verbose, args.timing});
      } else if (args.boots == 1) {
        std::cout << sim::ReportJson(record, view) << "\n";
      } else {
        std::cout << (first ? "[\n  " : ",\n  ") << sim::ReportJson(record, view, 2);
      }
      first = false;
      std::cout.flush();
      if (record.halted) {
        result = exit_code::kHalted;
      } else if (record.entry_status != 0 && result == exit_code::kOk) {
        result = exit_code::kEntryFailed;
      }
    });
  } catch (...) {
    close_array();
    throw;
  }
  close_array();
  if (refusal) throw std::runtime_error(*refusal);
  return result;
}

// The two product-data blocks of a profile as one 8 KiB image (first block, then second), as
// they lie at 0xFFC41000 and 0xFFC42000: what real firmware flash would carry.
int WriteProductData(const std::string& profile_file, const std::string& out_file) {
  profile::Profile machine =
      profile_file.empty() ? profile::DefaultProfile() : profile::LoadProfile(profile_file);
  std::ofstream out(out_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(machine.product_data_first.data()),
            static_cast<std::streamsize>(machine.product_data_first.size()));
  out.write(reinterpret_cast<const char*>(machine.product_data_second.data()),
            static_cast<std::streamsize>(machine.product_data_second.size()));
  if (!out) throw std::runtime_error("cannot write " + out_file);
  return 0;
}

CLI::App* AddBootCommand(CLI::App& app, BootArgs& args) {
  CLI::App* boot = app.add_subcommand("boot", "boot a profile (the built-in default without one)");
  boot->footer(exit_code::kHelp);
  DeclareOptionsOnUse(boot, [&args](CLI::App& sub) {
    sub.add_option("profile", args.profile_file, "machine profile (TOML)");
    sub.add_flag("--json", args.json, "print the report as JSON");
    sub.add_flag("-v,--verbose", args.verbose,
                 "the text report in full: every EC transaction, structure, port and byte");
    sub.add_flag("--timing", args.timing,
                 "add host times to the report (they differ from run to run)");
    sub.add_option("--state", args.state_dir,
                   "keep non-volatile variables and CMOS in this folder between runs");
    sub.add_option("--boots", args.boots, "boots in a row on one state")
        ->check(CLI::Range(1, 1000));
    sub.add_option("--out", args.out_dir, "write the report and binary dumps into this folder");
    sub.add_option("--module", args.module, "driver module to load");
  });
  return boot;
}

CLI::App* AddProductDataCommand(CLI::App& app, std::string& profile_file, std::string& out_file) {
  CLI::App* data =
      app.add_subcommand("product-data", "write a profile's two product-data blocks (8 KiB)");
  DeclareOptionsOnUse(data, [&](CLI::App& sub) {
    sub.add_option("profile", profile_file, "machine profile (TOML)");
    sub.add_option("--out", out_file, "file to write")->required();
  });
  return data;
}

}  // namespace

constexpr const char* kExamples =
    "Examples:\n"
    "  platform-sim                                  boot the built-in default notebook\n"
    "  platform-sim profiles/no-battery.toml         boot a profile (the same as 'boot PROFILE')\n"
    "  platform-sim boot -v --out /tmp/out           every detail; report, dumps and boot chart\n"
    "  platform-sim boot --json --state /tmp/nv --boots 2\n"
    "  platform-sim diff profiles/default.toml profiles/no-battery.toml\n"
    "  platform-sim sweep --family sweeps/straps-generations-battery.toml\n\n";

int main(int argc, char** argv) {
  // The standard streams stay in step with stdio (no sync_with_stdio(false)): the reports reach
  // them whole, one insertion each, and unsynchronised streams would first allocate six buffers,
  // wide ones included, whose pages every short run would touch.
  CLI::App app{"Boots a machine profile through the platform driver on the host platform"};
  app.footer(std::string(kExamples) + exit_code::kHelp);
  app.require_subcommand(0, 1);
  BootArgs args;
  FaultsArgs faults_args;
  SweepArgs sweep_args;
  DiffArgs diff_args;
  std::string data_profile, data_out;
  // The subcommands whose parsing is asked after: a run that parsed none of them boots.
  CLI::App *faults = nullptr, *sweep = nullptr, *diff = nullptr, *show = nullptr, *data = nullptr;
  // The subcommands in the order the help lists them, each with what declares it.
  const std::vector<std::pair<std::string, std::function<void()>>> commands = {
      {"boot", [&] { AddBootCommand(app, args); }},
      {"faults", [&] { faults = AddFaultsCommand(app, faults_args); }},
      {"sweep", [&] { sweep = AddSweepCommand(app, sweep_args); }},
      {"diff", [&] { diff = AddDiffCommand(app, diff_args); }},
      {"default-profile",
       [&] { show = app.add_subcommand("default-profile", "print the built-in default profile"); }},
      {"product-data", [&] { data = AddProductDataCommand(app, data_profile, data_out); }},
  };
  try {
    std::vector<std::string> words;
    for (const auto& command : commands) words.push_back(command.first);
    std::vector<std::string> line =
        WithSubcommand(std::vector<std::string>(argv + 1, argv + argc), words);
    // A line that starts with a subcommand declares only that one, the way its options are
    // declared only on use; any other line (the help, no subcommand) declares them all.
    const auto named = std::find_if(commands.begin(), commands.end(), [&](const auto& command) {
      return !line.empty() && line.front() == command.first;
    });
    if (named != commands.end()) {
      named->second();
    } else {
      for (const auto& command : commands) command.second();
    }
    std::reverse(line.begin(), line.end());  // CLI11 takes the words last first
    app.parse(line);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? exit_code::kOk : exit_code::kUsage;
  } catch (const std::invalid_argument& e) {
    std::cerr << "platform-sim: " << e.what() << "\nRun with --help for more information.\n";
    return exit_code::kUsage;
  }
  try {
    const auto parsed = [](const CLI::App* sub) { return sub != nullptr && sub->parsed(); };
    if (parsed(data)) {
      return WriteProductData(data_profile, data_out);
    }
    if (parsed(show)) {
      std::cout << profile::DefaultProfileText();
      return 0;
    }
    if (parsed(faults)) return RunFaults(faults_args);
    if (parsed(sweep)) return RunSweepCommand(sweep_args);
    if (parsed(diff)) return RunDiffCommand(diff_args);
    return RunBoot(args);
  } catch (const std::exception& e) {
    std::cerr << "platform-sim: " << e.what() << "\n";
    return exit_code::kTrouble;
  }
}
