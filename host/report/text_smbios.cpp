// What the driver did to SMBIOS, in dmidecode's terms: each field it changed, before and after,
// the updates that did not write, and with -v every structure of the table.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "decode/smbios_update_modes.h"
#include "report/json_out.h"
#include "report/text_sections.h"

namespace sim {
namespace {

// A UUID's 16 bytes (32 hex digits) as dmidecode shows them: the first three fields
// little-endian.
void WriteUuid(std::string_view hex, TextOut& out) {
  // Anything but 32 digits goes out as it is, the empty text of an absent value included; substr
  // would throw if asked to start past the end.
  if (hex.size() != 32) {
    out << hex;
    return;
  }
  // Each number in `order` picks a byte, two digits at 2 * i: {3, 2, 1, 0} turns a leading
  // 00112233 into 33221100.
  const auto bytes = [&](std::initializer_list<int> order) {
    for (int i : order) out << hex.substr(2 * static_cast<size_t>(i), 2);
  };
  bytes({3, 2, 1, 0});
  out << '-';
  bytes({5, 4});
  out << '-';
  bytes({7, 6});
  out << '-';
  bytes({8, 9});
  out << '-';
  bytes({10, 11, 12, 13, 14, 15});
}

// A field's bytes: a UUID as dmidecode writes it, a word or a doubleword as its little-endian
// number, other bytes as they lie.
void WriteValue(const FieldChange& c, std::string_view value, TextOut& out) {
  // Text is tested first, so that a string of 2, 4 or 8 characters is not taken for a number.
  if (c.text) {
    out << InQuotes{value};
  } else if (c.field == "UUID") {
    WriteUuid(value, out);
  } else if (value.size() == 2 || value.size() == 4 || value.size() == 8) {
    out << "0x";
    // The last pair of digits goes first: "3412" comes out as 0x1234. The sizes accepted are even,
    // so `i` ends at 0 without wrapping.
    for (size_t i = value.size(); i >= 2; i -= 2) out << value.substr(i - 2, 2);
  } else {
    out << value;
  }
}

void WriteChange(const FieldChange& c, TextOut& out) {
  // `after` is tested first, so a change with neither side reads as cleared, with an empty old
  // value.
  if (!c.after) {
    out << "cleared (was ";
    WriteValue(c, c.before ? std::string_view(*c.before) : std::string_view(), out);
    out << ')';
  } else if (!c.before) {
    out << "set to ";
    WriteValue(c, *c.after, out);
    out << " (was absent)";
  } else {
    WriteValue(c, *c.before, out);
    out << " -> ";
    WriteValue(c, *c.after, out);
  }
}

void WriteUpdateValue(const SmbiosUpdateCall& c, TextOut& out) {
  if (!c.has_value) {
    out << "no value";
  } else if (decode::IsSmbiosTextMode(c.mode)) {
    out << InQuotes{ReportText(c.value)};
  } else {
    // The bytes in the order they lie; unlike in WriteValue, no little-endian number is made of
    // them.
    out << "0x" << InHexBytes{c.value.data(), c.value.size()};
  }
}

}  // namespace

void WriteSmbios(const BootRecord& r, const TextOptions& options, TextOut& out) {
  size_t fields = 0;
  for (const StructureChange& s : r.smbios_changes) fields += s.changes.size();
  size_t written = 0;
  // Result 0 counts as written; the list of updates below uses the same test, so the heading's
  // count and the lines listed agree.
  for (const SmbiosUpdateCall& c : r.smbios_updates) written += c.result == 0 ? 1 : 0;
  out << kHeadingStart << "SMBIOS: " << AsPlural{fields, "field", "fields"} << " changed, "
      << written << " of " << AsPlural{r.smbios_updates.size(), "update", "updates"} << " written"
      << kHeadingEnd;
  for (const StructureChange& s : r.smbios_changes) {
    out << "  type " << int{s.type} << ", handle " << InHex(s.handle, 4) << '\n';
    for (const FieldChange& c : s.changes) {
      out << "      " << c.field << ": ";
      WriteChange(c, out);
      out << '\n';
    }
  }
  if (written < r.smbios_updates.size() && !options.verbose) out << "  not written:\n";
  if (options.verbose) out << "  every update:\n";
  for (const SmbiosUpdateCall& c : r.smbios_updates) {
    if (c.result == 0 && !options.verbose) continue;
    out << "      type " << int{c.type} << ' ' << InHex(c.target) << ' '
        << decode::SmbiosUpdateModeName(c.mode) << ' ';
    WriteUpdateValue(c, out);
    out << ": " << decode::SmbiosUpdateResultName(c.result) << " (" << c.moment << ")\n";
  }
  if (!options.verbose) return;
  Heading(out, "SMBIOS structures");
  for (const SmbiosStructure& s : r.smbios) {
    // Byte 1 is the length of the formatted area. It is capped at the bytes there are, so a short
    // structure is not read past its end, and without a whole 4-byte header nothing is dumped.
    const size_t formatted = s.size() >= 4 ? std::min<size_t>(s[1], s.size()) : 0;
    out << "  type " << (s.empty() ? 0 : s[0]) << ", handle ";
    if (s.size() >= 4) {
      // The handle lies low byte first: 34 12 reads 0x1234.
      out << InHex(s[2] | (s[3] << 8), 4);
    } else {
      out << '-';
    }
    out << ", " << AsPlural{s.size(), "byte", "bytes"} << ": " << InHexBytes{s.data(), formatted}
        << '\n';
    for (const std::string& text : SmbiosStrings(s)) out << "      " << InQuotes{text} << '\n';
  }
}

}  // namespace sim
