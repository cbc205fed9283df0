#include "diff_command.h"

#include <iostream>

#include "boot/boot_session.h"
#include "report/report_diff.h"
#include "report/report_json.h"
#include "profile/profile.h"
#include "support/read_file.h"

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args) {
  CLI::App* diff = app.add_subcommand(
      "diff", "compare two boots: reports (.json, from boot --json) or profiles, booted");
  diff->add_option("a", args.a, "report or profile A")->required();
  diff->add_option("b", args.b, "report or profile B")->required();
  diff->add_flag("--json", args.json, "print the differences as JSON");
  diff->add_flag("--timing", args.with_timing, "compare the timing sections too (host times)");
  diff->add_option("--module", args.module, "driver module to load");
  return diff;
}

namespace {

constexpr size_t kMaxReportBytes = 256 << 20;

// A report file (JSON, one boot's report or the first of several), or a profile booted once.
nlohmann::json ReportOf(const std::string& file, const std::string& module, bool timing) {
  if (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0) {
    nlohmann::json report;
    try {
      report = nlohmann::json::parse(sim::ReadTextFileBounded(file, kMaxReportBytes));
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(file + ": not a JSON report: " + e.what());
    }
    if (report.is_array() && !report.empty()) report = report[0];
    if (!report.is_object() || !report.contains("hooks")) {
      throw std::runtime_error(file + ": not a boot report");
    }
    return report;
  }
  sim::SessionOptions options;
  options.module_path = module;
  const sim::BootRecord record = sim::RunBootSession(profile::LoadProfile(file), options)[0];
  return nlohmann::json::parse(sim::ReportJson(record, {timing}));
}

}  // namespace

int RunDiffCommand(const DiffArgs& args) {
  sim::ReportDiff diff =
      sim::DiffReports(ReportOf(args.a, args.module, args.with_timing),
                       ReportOf(args.b, args.module, args.with_timing), args.with_timing);
  diff.a_name = args.a;
  diff.b_name = args.b;
  if (args.json) {
    std::cout << sim::DiffJson(diff).dump(2) << "\n";
  } else {
    sim::WriteDiffText(diff, std::cout);
  }
  return diff.differences.empty() ? 0 : 1;
}
