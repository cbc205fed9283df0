// What the driver did to SMBIOS, in dmidecode's terms: each field it changed, before and after,
// the updates that did not write, and with -v every structure of the table.
#include "decode/smbios_update_modes.h"
#include "report/json_out.h"
#include "report/text_sections.h"

namespace sim {
namespace {

// A UUID's 16 bytes as dmidecode shows them: the first three fields little-endian.
std::string UuidText(const std::string& hex) {
  if (hex.size() != 32) return hex;
  auto byte = [&](int i) { return hex.substr(2 * static_cast<size_t>(i), 2); };
  std::string text;
  for (int i : {3, 2, 1, 0}) text += byte(i);
  text += "-" + byte(5) + byte(4) + "-" + byte(7) + byte(6) + "-" + byte(8) + byte(9) + "-";
  for (int i = 10; i < 16; ++i) text += byte(i);
  return text;
}

// A field's bytes: a UUID as dmidecode writes it, a word or a doubleword as its little-endian
// number, other bytes as they lie.
std::string ValueText(const FieldChange& c, const std::string& value) {
  if (c.text) return Quote(value);
  if (c.field == "UUID") return UuidText(value);
  if (value.size() == 2 || value.size() == 4 || value.size() == 8) {
    std::string number;
    for (size_t i = value.size(); i >= 2; i -= 2) number += value.substr(i - 2, 2);
    return "0x" + number;
  }
  return value;
}

std::string ChangeText(const FieldChange& c) {
  if (!c.after) return "cleared (was " + ValueText(c, c.before.value_or("")) + ")";
  if (!c.before) return "set to " + ValueText(c, *c.after) + " (was absent)";
  return ValueText(c, *c.before) + " -> " + ValueText(c, *c.after);
}

std::string UpdateValue(const SmbiosUpdateCall& c) {
  if (!c.has_value) return "no value";
  return decode::IsSmbiosTextMode(c.mode) ? Quote(ReportText(c.value)) : "0x" + Hex(c.value);
}

}  // namespace

void WriteSmbios(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  size_t fields = 0;
  for (const StructureChange& s : r.smbios_changes) fields += s.changes.size();
  size_t written = 0;
  for (const SmbiosUpdateCall& c : r.smbios_updates) written += c.result == 0 ? 1 : 0;
  Heading(out, "SMBIOS: " + Plural(fields, "field", "fields") + " changed, " +
                   std::to_string(written) + " of " +
                   Plural(r.smbios_updates.size(), "update", "updates") + " written");
  for (const StructureChange& s : r.smbios_changes) {
    out << "  type " << int{s.type} << ", handle " << HexByte(s.handle, 4) << "\n";
    for (const FieldChange& c : s.changes)
      out << "      " << c.field << ": " << ChangeText(c) << "\n";
  }
  if (written < r.smbios_updates.size() && !options.verbose) out << "  not written:\n";
  if (options.verbose) out << "  every update:\n";
  for (const SmbiosUpdateCall& c : r.smbios_updates) {
    if (c.result == 0 && !options.verbose) continue;
    out << "      type " << int{c.type} << " " << HexByte(c.target) << " "
        << decode::SmbiosUpdateModeName(c.mode) << " " << UpdateValue(c) << ": "
        << decode::SmbiosUpdateResultName(c.result) << " (" << c.moment << ")\n";
  }
  if (!options.verbose) return;
  Heading(out, "SMBIOS structures");
  for (const SmbiosStructure& s : r.smbios) {
    const size_t formatted = s.size() >= 4 ? std::min<size_t>(s[1], s.size()) : 0;
    out << "  type " << (s.empty() ? 0 : s[0]) << ", handle "
        << (s.size() >= 4 ? HexByte(s[2] | (s[3] << 8), 4) : "-") << ", "
        << Plural(s.size(), "byte", "bytes") << ": " << Hex(s.data(), formatted) << "\n";
    for (const std::string& text : SmbiosStrings(s)) out << "      " << Quote(text) << "\n";
  }
}

}  // namespace sim
