/*
 * Builds the whole report in one TextOut buffer, then returns it as a string or passes it to a
 * stream. Both entry points go through WriteReport, so their text is the same. The sections after
 * the summary are written only for a record marked full.
 */
#include "report/text_report.h"

#include "report/text_out.h"
#include "report/text_sections.h"
#include "report/text_summary.h"

namespace sim {

namespace {

// Room for a whole report of the default machine and most others; a verbose one grows it.
constexpr size_t kReportRoom = 16 * 1024;

void WriteReport(const BootRecord& r, const TextOptions& options, TextOut& out) {
  out << "Machine " << r.machine << " (" << r.profile << "), boot " << r.boot << '\n';
  WriteSummary(r, out);
  if (!r.full) return;
  WriteActivity(r, options, out);
  WriteEcTraffic(r, options, out);
  WriteVariables(r, options, out);
  WriteSmbios(r, options, out);
  WriteAcpi(r, options, out);
  WriteMachine(r, options, out);
}

}  // namespace

std::string TextReport(const BootRecord& r, const TextOptions& options) {
  TextOut out(kReportRoom);
  WriteReport(r, options, out);
  // Copied out, because the view points into the buffer that `out` frees on return.
  return std::string(out.Text());
}

void WriteTextReport(const BootRecord& r, std::ostream& out, const TextOptions& options) {
  TextOut text(kReportRoom);
  WriteReport(r, options, text);
  out.write(text.Text().data(), static_cast<std::streamsize>(text.Size()));
}

}  // namespace sim
