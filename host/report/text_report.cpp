#include "report/text_report.h"

#include "report/text_sections.h"
#include "report/text_summary.h"

namespace sim {

void WriteTextReport(const BootRecord& r, std::ostream& out, const TextOptions& options) {
  out << "Machine " << r.machine << " (" << r.profile << "), boot " << r.boot << "\n";
  const BootSummary summary = Summarize(r);
  out << summary.outcome << "\n" << summary.time << "\n" << summary.changes << "\n";
  if (summary.warnings.empty()) {
    out << "Warnings: none\n";
  } else {
    out << "Warnings (" << summary.warnings.size() << "):\n";
    for (const std::string& w : summary.warnings) out << "  ! " << w << "\n";
  }
  if (!r.full) return;
  WriteActivity(r, options, out);
  WriteEcTraffic(r, options, out);
  WriteVariables(r, options, out);
  WriteSmbios(r, options, out);
  WriteAcpi(r, options, out);
  WriteMachine(r, options, out);
}

}  // namespace sim
