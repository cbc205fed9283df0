#include "diff_command.h"

#include <sys/stat.h>

#include <iostream>

#include "boot/boot_session.h"
#include "options_on_use.h"
#include "profile/profile.h"
#include "report/report_diff.h"
#include "report/report_json.h"
#include "support/read_file.h"

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args) {
  CLI::App* diff = app.add_subcommand(
      "diff", "compare two boots: reports (.json, from boot --json) or profiles, booted");
  DeclareOptionsOnUse(diff, [&args](CLI::App& sub) {
    sub.add_option("a", args.a, "report or profile A")->required();
    sub.add_option("b", args.b, "report or profile B")->required();
    sub.add_flag("--json", args.json, "print the differences as JSON");
    sub.add_flag("--all", args.all, "list every difference under its area's summary");
    sub.add_flag("--timing", args.with_timing, "compare the timing sections too (host times)");
    sub.add_option("--module", args.module, "driver module to load");
  });
  diff->footer(
      "Exit status, as diff(1): 0 the two boots are the same, 1 they differ, 2 trouble\n"
      "(a file that cannot be read, is not a JSON report or nests deeper than " +
      std::to_string(sim::kMaxReportDepth) +
      " levels;\n"
      "a profile that does not load or boot).\n"
      "Example: platform-sim diff profiles/default.toml profiles/no-battery.toml");
  return diff;
}

namespace {

// A file of many reports (boot --boots N --json, about 100 KiB each) is read whole, but only its
// first report is parsed.
constexpr size_t kMaxReportBytes = 256 << 20;

void RequireRegularFile(const std::string& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) throw std::runtime_error(file + ": cannot open");
  if (!S_ISREG(st.st_mode)) throw std::runtime_error(file + ": not a regular file");
}

// A report file (JSON, one boot's report or the first of several), or a profile booted once.
// Both go through the same parser, so a saved report and a booted profile compare alike.
nlohmann::json ReportOf(const std::string& file, const std::string& module, bool timing) {
  if (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0) {
    RequireRegularFile(file);
    nlohmann::json report =
        sim::ParseReportText(sim::ReadTextFileBounded(file, kMaxReportBytes), file, true);
    if (report.is_array() && !report.empty()) {
      nlohmann::json first = std::move(report[0]);
      sim::ReleaseReport(report);
      report = std::move(first);
    }
    if (!report.is_object() || !report.contains("hooks")) {
      throw std::runtime_error(file + ": not a boot report");
    }
    return report;
  }
  RequireRegularFile(file);
  sim::SessionOptions options;
  options.module_path = module;
  const sim::BootRecord record = sim::RunBootSession(profile::LoadProfile(file), options)[0];
  return sim::ParseReportText(sim::ReportJson(record, {timing}), file);
}

// Holds a parsed report and frees it in a bounded way.
struct HeldReport {
  nlohmann::json report;
  ~HeldReport() { sim::ReleaseReport(report); }
};

}  // namespace

int RunDiffCommand(const DiffArgs& args) {
  try {
    const HeldReport a{ReportOf(args.a, args.module, args.with_timing)};
    const HeldReport b{ReportOf(args.b, args.module, args.with_timing)};
    sim::ReportDiff diff = sim::DiffReports(a.report, b.report, args.with_timing);
    diff.a_name = args.a;
    diff.b_name = args.b;
    if (args.json) {
      std::cout << sim::DiffJson(diff).dump(2) << "\n";
    } else {
      sim::WriteDiffText(diff, std::cout, args.all);
    }
    return diff.areas.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "platform-sim: " << e.what() << "\n";
    return 2;
  }
}
