// The diff's reader and comparison on arbitrary text: two reports, split at the first NUL byte
// (or the input's two halves). Parsing either gives a document or throws std::runtime_error;
// a report compared with itself has no differences; any other exception, a crash, a hang or a
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "report/report_diff.h"

namespace {

// Holds a parsed report and frees it as the tool does.
struct Held {
  nlohmann::json report;
  ~Held() { sim::ReleaseReport(report); }
};

void Compare(const nlohmann::json& a, const nlohmann::json& b) {
  sim::ReportDiff diff;
  try {
    diff = sim::DiffReports(a, b);
  } catch (const std::runtime_error&) {
    return;  // not an object: refused
  }
  if (diff.differences.size() > diff.total) __builtin_trap();
  std::ostringstream text;
  sim::WriteDiffText(diff, text);
  sim::WriteDiffText(diff, text, true);
  (void)sim::DiffJson(diff).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  const size_t split = nul != nullptr ? static_cast<const uint8_t*>(nul) - data : size / 2;
  const size_t rest = nul != nullptr ? split + 1 : split;
  Held a, b;
  try {
    a.report = sim::ParseReportText(std::string(text, split), "a.json");
    b.report = sim::ParseReportText(std::string(text + rest, size - rest), "b.json");
  } catch (const std::runtime_error&) {
    return 0;
  }
  Compare(a.report, b.report);
  if (a.report.is_object()) {
    const sim::ReportDiff same = sim::DiffReports(a.report, a.report);
    if (same.total != 0 || !same.areas.empty()) __builtin_trap();
  }
  return 0;
}
