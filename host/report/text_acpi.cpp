// The ACPI customisation as the operating system would see it: where the NVS area is and what its
// named fields hold, the DSDT's region and checksum, the configuration digest, each FACS.
#include <algorithm>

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

// A field's value: a number as hex; bytes as hex with runs of one byte collapsed ("FF x 37").
std::string FieldValue(const decode::NvsField& f, const Bytes& area) {
  const std::span<const uint8_t> bytes = decode::NvsFieldBytes(f, area);
  if (auto number = decode::NvsFieldNumber(f, area)) {
    return HexByte(*number, static_cast<int>(f.width) * 2);
  }
  if (!bytes.empty() &&
      std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == bytes[0]; })) {
    return Hex(&bytes[0], 1) + " x " + std::to_string(bytes.size());
  }
  return Hex(bytes.data(), bytes.size());
}

void WriteNvsFields(const Bytes& area, std::ostream& out) {
  std::vector<std::string> cells;
  for (const decode::NvsField& f : decode::NvsFields()) {
    const std::span<const uint8_t> bytes = decode::NvsFieldBytes(f, area);
    if (std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; })) {
      cells.push_back(std::string(f.name) + " " + FieldValue(f, area));
    }
  }
  size_t unnamed = 0;
  for (uint32_t i = 0; i < area.size(); ++i) {
    unnamed += area[i] != 0 && decode::NvsFieldAt(i) == nullptr ? 1 : 0;
  }
  out << "  NVS fields not zero (" << cells.size() << " of " << decode::NvsFields().size() << ")"
      << (unnamed > 0 ? ", and " + Plural(unnamed, "byte", "bytes") + " of no field not zero" : "")
      << ":\n";
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < cells.size(); i += 3) {
    std::vector<std::string> row{"   "};
    for (size_t j = i; j < std::min(i + 3, cells.size()); ++j) row.push_back(cells[j]);
    rows.push_back(std::move(row));
  }
  for (const std::string& line : Columns(rows, "   ")) out << line << "\n";
}

void WriteDsdt(const DsdtRecord& dsdt, std::ostream& out) {
  const Bytes& after = dsdt.after;
  uint8_t sum = 0;
  for (uint8_t b : after) sum = static_cast<uint8_t>(sum + b);
  out << "  DSDT at " << HexByte(dsdt.address, 8) << ", " << Plural(after.size(), "byte", "bytes")
      << ", checksum " << HexByte(dsdt.before[9]) << " -> " << HexByte(after[9])
      << (sum == 0 ? " (sums to zero)" : " (WRONG SUM)") << "\n";
  const long at = FindExbuDeclaration(after);
  if (at < 0) {
    out << "  no EXBU OperationRegion in the DSDT\n";
    return;
  }
  const size_t data = static_cast<size_t>(at) + 2 + (after[at + 2] == 0x5C ? 1 : 0) + 4;
  out << "  EXBU" << (after[at + 2] == 0x5C ? " (as \\EXBU)" : "") << " at " << HexByte(at, 4)
      << ": offset " << HexByte(Le(dsdt.before, data + 2, 4), 8) << " -> "
      << HexByte(Le(after, data + 2, 4), 8) << ", length "
      << HexByte(Le(dsdt.before, data + 7, 2), 4) << " -> " << HexByte(Le(after, data + 7, 2), 4)
      << "\n";
}

}  // namespace

void WriteAcpi(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  const AcpiRecord& acpi = r.acpi;
  Heading(out, "ACPI");
  out << "  GNVS_PTR " << (acpi.gnvs_ptr ? HexByte(*acpi.gnvs_ptr, 8) : "not written")
      << (acpi.gnvs_ptr && !acpi.nvs_area ? " (no NVS area of the driver's there)" : "") << "\n";
  if (acpi.dsdt && acpi.dsdt->after.size() >= 10) {
    WriteDsdt(*acpi.dsdt, out);
  } else {
    out << "  no DSDT among the ACPI tables\n";
  }
  if (acpi.digest) {
    size_t length = 0;
    for (const DigestItem& item : *acpi.digest) length += item.bytes.size();
    out << "  configuration digest: " << Plural(length, "byte", "bytes") << " of "
        << acpi.digest->size() << " items, CRC-32 " << DigestCrcText(*acpi.digest) << "\n";
    size_t position = 0;
    for (const DigestItem& item : *acpi.digest) {
      if (options.verbose) {
        out << "      " << position << ".." << position + item.bytes.size() - 1 << " " << item.name
            << "\n";
      }
      position += item.bytes.size();
    }
  } else {
    out << "  no configuration digest: the hardware-signature update did not run\n";
  }
  for (size_t i = 0; i < acpi.facs.size(); ++i) {
    const FacsRecord& f = acpi.facs[i];
    out << "  FACS " << i + 1 << " at " << HexByte(f.address, 8) << ": HardwareSignature "
        << HexByte(f.signature_before, 8) << " -> " << HexByte(f.signature_after, 8) << "\n";
  }
  if (acpi.facs.empty()) out << "  no FACS\n";
  if (acpi.gnvs_ptr && acpi.nvs_area) WriteNvsFields(*acpi.nvs_area, out);
}

}  // namespace sim
