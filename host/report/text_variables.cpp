// Variables as the UEFI shell's dmpstore shows them: name, GUID, attributes, size, then the data
// as hex with an ASCII column; here also who wrote it and what the store answered.
#include "firmware/guid.h"
#include "report/json_out.h"
#include "report/text_sections.h"

namespace sim {
namespace {

std::string AttributeText(uint32_t attributes) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kBits[] = {{0x1, "NV"},  {0x2, "BS"},  {0x4, "RT"}, {0x8, "HR"},
               {0x10, "AW"}, {0x20, "TA"}, {0x40, "AP"}};
  std::string text;
  for (const auto& b : kBits) {
    if (attributes & b.bit) text += (text.empty() ? "" : "+") + std::string(b.name);
  }
  return text.empty() ? HexByte(attributes) : text;
}

}  // namespace

void WriteVariables(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  Heading(out, "Variables written (" + std::to_string(r.variable_writes.size()) + ")");
  if (r.variable_writes.empty()) out << "  none\n";
  for (const VariableRecord& v : r.variable_writes) {
    out << "  " << v.name << "  " << GuidText(v.guid) << "  " << AttributeText(v.attributes) << "  "
        << Plural(v.data.size(), "byte", "bytes") << "  by " << v.by
        << (v.status == 0 ? "" : "  REFUSED: " + StatusText(v.status)) << "\n";
    for (const std::string& line : HexDump(v.data, options.verbose ? SIZE_MAX : 1)) {
      out << "      " << line << "\n";
    }
  }
}

}  // namespace sim
