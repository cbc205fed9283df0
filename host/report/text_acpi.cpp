// The ACPI customisation as the operating system would see it: where the NVS area is and what its
// named fields hold, the DSDT's region and checksum, the configuration digest, each FACS.
#include <algorithm>
#include <cstring>

#include "decode/nvs_fields.h"
#include "report/json_out.h"
#include "report/nvs_fields.h"
#include "report/text_sections.h"

namespace sim {
namespace {

uint32_t Le(const Bytes& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n && at + i < b.size(); ++i) v |= uint32_t{b[at + i]} << (8 * i);
  return v;
}

bool NotZero(std::span<const uint8_t> bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

// The bytes from `at` to `end` that are not zero and belong to no field. `field` is the last
// field found: a run of bytes in one field (the filler) looks it up once.
size_t UnnamedNonZero(const Bytes& area, size_t at, size_t end, const decode::NvsField*& field) {
  size_t n = 0;
  for (; at < end; ++at) {
    if (area[at] == 0) continue;
    if (field == nullptr || at < field->offset || at - field->offset >= field->width) {
      field = decode::NvsFieldAt(static_cast<uint32_t>(at));
    }
    n += field == nullptr ? 1 : 0;
  }
  return n;
}

// The same for the whole area. It is mostly zeros, so it is read a word at a time, and only
// the bytes of a word that is not zero are looked up.
size_t UnnamedNonZero(const Bytes& area) {
  size_t n = 0, at = 0;
  const decode::NvsField* field = nullptr;
  for (; area.size() - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, &area[at], 8);
    if (word != 0) n += UnnamedNonZero(area, at, at + 8, field);
  }
  return n + UnnamedNonZero(area, at, area.size(), field);
}

// A field's value: a number as hex; bytes as hex with runs of one byte collapsed ("FF x 37").
void WriteFieldValue(const decode::NvsField& f, const Bytes& area, TextOut& out) {
  const std::span<const uint8_t> bytes = decode::NvsFieldBytes(f, area);
  if (auto number = decode::NvsFieldNumber(f, area)) {
    out << InHex(*number, static_cast<int>(f.width) * 2);
  } else if (!bytes.empty() &&
             std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == bytes[0]; })) {
    out << InHexBytes{&bytes[0], 1} << " x " << bytes.size();
  } else {
    out << InHexBytes{bytes.data(), bytes.size()};
  }
}

void WriteNvsFields(const Bytes& area, TextOut& out) {
  const std::span<const decode::NvsField> fields = decode::NvsFields();
  const auto is_set = [&](const decode::NvsField& f) {
    return NotZero(decode::NvsFieldBytes(f, area));
  };
  const size_t unnamed = UnnamedNonZero(area);
  out << "  NVS fields not zero (" << std::count_if(fields.begin(), fields.end(), is_set) << " of "
      << fields.size() << ")";
  if (unnamed > 0) out << ", and " << AsPlural{unnamed, "byte", "bytes"} << " of no field not zero";
  out << ":\n";
  // Three fields a row, after an indent of its own column.
  TextColumns table(out, "   ");
  size_t in_row = 0;
  for (const decode::NvsField& f : fields) {
    if (!is_set(f)) continue;
    if (in_row == 0) table.Cell() << "   ";
    WriteFieldValue(f, area, table.Cell() << f.name << ' ');
    if (++in_row == 3) {
      table.EndRow();
      in_row = 0;
    }
  }
  if (in_row > 0) table.EndRow();
  table.End();
}

void WriteDsdt(const DsdtRecord& dsdt, TextOut& out) {
  const Bytes& after = dsdt.after;
  uint8_t sum = 0;
  for (uint8_t b : after) sum = static_cast<uint8_t>(sum + b);
  out << "  DSDT at " << InHex(dsdt.address, 8) << ", " << AsPlural{after.size(), "byte", "bytes"}
      << ", checksum " << InHex(dsdt.before[9]) << " -> " << InHex(after[9])
      << (sum == 0 ? " (sums to zero)" : " (WRONG SUM)") << '\n';
  const long at = FindExbuDeclaration(after);
  if (at < 0) {
    out << "  no EXBU OperationRegion in the DSDT\n";
    return;
  }
  const size_t data = static_cast<size_t>(at) + 2 + (after[at + 2] == 0x5C ? 1 : 0) + 4;
  out << "  EXBU" << (after[at + 2] == 0x5C ? " (as \\EXBU)" : "") << " at "
      << InHex(static_cast<uint64_t>(at), 4) << ": offset "
      << InHex(Le(dsdt.before, data + 2, 4), 8) << " -> " << InHex(Le(after, data + 2, 4), 8)
      << ", length " << InHex(Le(dsdt.before, data + 7, 2), 4) << " -> "
      << InHex(Le(after, data + 7, 2), 4) << '\n';
}

}  // namespace

void WriteAcpi(const BootRecord& r, const TextOptions& options, TextOut& out) {
  const AcpiRecord& acpi = r.acpi;
  Heading(out, "ACPI");
  out << "  GNVS_PTR ";
  if (acpi.gnvs_ptr) {
    out << InHex(*acpi.gnvs_ptr, 8);
  } else {
    out << "not written";
  }
  out << (acpi.gnvs_ptr && !acpi.nvs_area ? " (no NVS area of the driver's there)" : "") << '\n';
  if (acpi.dsdt && acpi.dsdt->after.size() >= 10) {
    WriteDsdt(*acpi.dsdt, out);
  } else {
    out << "  no DSDT among the ACPI tables\n";
  }
  if (acpi.digest) {
    size_t length = 0;
    for (const DigestItem& item : *acpi.digest) length += item.bytes.size();
    out << "  configuration digest: " << AsPlural{length, "byte", "bytes"} << " of "
        << acpi.digest->size() << " items, CRC-32 " << DigestCrcText(*acpi.digest) << '\n';
    size_t position = 0;
    for (const DigestItem& item : *acpi.digest) {
      if (options.verbose) {
        out << "      " << position << ".." << position + item.bytes.size() - 1 << ' ' << item.name
            << '\n';
      }
      position += item.bytes.size();
    }
  } else {
    out << "  no configuration digest: the hardware-signature update did not run\n";
  }
  for (size_t i = 0; i < acpi.facs.size(); ++i) {
    const FacsRecord& f = acpi.facs[i];
    out << "  FACS " << i + 1 << " at " << InHex(f.address, 8) << ": HardwareSignature "
        << InHex(f.signature_before, 8) << " -> " << InHex(f.signature_after, 8) << '\n';
  }
  if (acpi.facs.empty()) out << "  no FACS\n";
  if (acpi.gnvs_ptr && acpi.nvs_area) WriteNvsFields(*acpi.nvs_area, out);
}

}  // namespace sim
