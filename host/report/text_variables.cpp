// Variables as the UEFI shell's dmpstore shows them: name, GUID, attributes, size, then the data
// as hex with an ASCII column; here also who wrote it and what the store answered.
#include "report/json_out.h"
#include "report/text_sections.h"

namespace sim {
namespace {

void WriteAttributes(uint32_t attributes, TextOut& out) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kBits[] = {{0x1, "NV"},  {0x2, "BS"},  {0x4, "RT"}, {0x8, "HR"},
               {0x10, "AW"}, {0x20, "TA"}, {0x40, "AP"}};
  bool any = false;
  for (const auto& b : kBits) {
    if ((attributes & b.bit) == 0) continue;
    out << (any ? "+" : "") << b.name;
    any = true;
  }
  if (!any) out << InHex(attributes);
}

}  // namespace

void WriteVariables(const BootRecord& r, const TextOptions& options, TextOut& out) {
  out << kHeadingStart << "Variables written (" << r.variable_writes.size() << ')' << kHeadingEnd;
  if (r.variable_writes.empty()) out << "  none\n";
  for (const VariableRecord& v : r.variable_writes) {
    out << "  " << v.name << "  " << AsGuid{v.guid} << "  ";
    WriteAttributes(v.attributes, out);
    out << "  " << AsPlural{v.data.size(), "byte", "bytes"} << "  by " << v.by;
    if (v.status != 0) out << "  REFUSED: " << StatusText(v.status);
    out << '\n';
    WriteHexDump(out, v.data, options.verbose ? SIZE_MAX : 1, "      ");
  }
}

}  // namespace sim
