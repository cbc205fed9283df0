// What the operating system would see of the ACPI customisation: the NVS area and "GNVS_PTR",
// the region declaration in the DSDT, the DSDT checksum, the configuration digest and each FACS
// HardwareSignature.
#include <zlib.h>

#include <cstring>

#include "decode/nvs_fields.h"
#include "report/json_out.h"
#include "report/nvs_fields.h"

namespace sim {
namespace {

// Reads a little-endian value: 78 56 34 12 gives 0x12345678. The top byte is widened to unsigned
// first, because shifting it as an int could reach the sign bit.
uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Keys are added in alphabetical order, here and in the other objects below; keep to it when
// adding one.
void NvsFieldsJson(const Bytes& area, JsonOut& out) {
  out.BeginArray();
  for (const NvsFieldBytes& f : NonZeroNvsFields(area)) {
    out.BeginObject();
    out.Add("bytes", Hex(f.bytes, f.width))
        .Add("field", f.name)
        .Add("offset", HexByte(f.offset, 3));
    out.EndObject();
  }
  out.EndArray();
}

// The sum wraps at 256, as ACPI checksums do: F0 + 10 = 0x100 counts as zero.
bool ByteSumZero(const Bytes& table) {
  uint8_t sum = 0;
  for (uint8_t b : table) sum = static_cast<uint8_t>(sum + b);
  return sum == 0;
}

// Describes the region declaration before and after the patch. It is located in `after` only and
// `before` is read at the same positions, so both must have the same layout.
void RegionJson(const Bytes& before, const Bytes& after, JsonOut& out) {
  const long at = FindExbuDeclaration(after);
  if (at < 0) {
    out.Null();
    return;
  }
  // With `at` = 100 and no root prefix, the name starts at 102 and the data at 106. The offset is
  // then read from 108 to 111 and the length from 113 to 114. A prefix moves all of these up by
  // one.
  const size_t name = at + 2 + (after[at + 2] == 0x5C ? 1 : 0);
  const size_t data = name + 4;  // the region space byte
  // The last byte read is data + 8. A table that ends sooner still gets its position and prefix
  // reported, without the values.
  const bool whole = data + 9 <= after.size();
  out.BeginObject();
  if (whole) out.Add("encoding", HexByte(after[data + 1]) + "/" + HexByte(after[data + 6]));
  out.Add("offset", HexByte(at, 4));
  if (whole) {
    out.Add("region_length_after", HexByte(after[data + 7] | after[data + 8] << 8, 4))
        .Add("region_length_before", HexByte(before[data + 7] | before[data + 8] << 8, 4))
        .Add("region_offset_after", HexByte(Le32(&after[data + 2]), 8))
        .Add("region_offset_before", HexByte(Le32(&before[data + 2]), 8));
  }
  out.Add("root_prefix", after[at + 2] == 0x5C);
  out.EndObject();
}

void DsdtJson(const std::optional<DsdtRecord>& dsdt, JsonOut& out) {
  // Byte 9 is the checksum in an ACPI table header, so a shorter table cannot be described.
  if (!dsdt || dsdt->after.size() < 10) {
    out.Null();
    return;
  }
  const Bytes& before = dsdt->before;
  const Bytes& after = dsdt->after;
  out.BeginObject();
  out.Add("address", HexByte(dsdt->address, 8)).Key("bytes_changed");
  out.BeginArray();
  // Compares position by position, so `before` must be at least as long as `after`.
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    out.BeginObject();
    out.Add("after", HexByte(after[i]))
        .Add("before", HexByte(before[i]))
        .Add("offset", HexByte(i, 4));
    out.EndObject();
  }
  out.EndArray();
  out.Add("checksum_after", HexByte(after[9]))
      .Add("checksum_before", HexByte(before[9]))
      .Add("length", after.size())
      .Key("region");
  RegionJson(before, after, out);
  out.Add("sums_to_zero", ByteSumZero(after));
  out.EndObject();
}

// Shows which digest bytes each item fills, by a running position: items of 4 and 2 bytes cover 0
// to 3 and 4 to 5, with a length of 6.
void DigestJson(const std::vector<DigestItem>& items, JsonOut& out) {
  out.BeginObject();
  out.Add("crc32", DigestCrcText(items)).Key("items");
  out.BeginArray();
  size_t position = 0;
  for (const DigestItem& item : items) {
    out.BeginObject();
    out.Add("bytes", Hex(item.bytes))
        .Add("first", position)
        .Add("item", item.name)
        .Add("last", position + item.bytes.size() - 1);
    out.EndObject();
    position += item.bytes.size();
  }
  out.EndArray();
  out.Add("length", position);
  out.EndObject();
}

}  // namespace

// Lists the known fields that are not all zero, then each remaining nonzero byte as "unnamed". The
// results point into `area`, which must outlive them.
std::vector<NvsFieldBytes> NonZeroNvsFields(const Bytes& area) {
  std::vector<NvsFieldBytes> fields;
  std::vector<bool> named(area.size(), false);
  for (const decode::NvsField& f : decode::NvsFields()) {
    // A field that runs past the end is left out whole. Its bytes stay unmarked, so any nonzero
    // ones inside the area still appear as "unnamed".
    if (f.offset + f.width > area.size()) continue;
    bool nonzero = false;
    for (uint32_t i = 0; i < f.width; ++i) {
      // Marked even when zero, and for the field's full width, so that the second loop does not
      // list its bytes again.
      named[f.offset + i] = true;
      nonzero |= area[f.offset + i] != 0;
    }
    if (nonzero) fields.push_back({f.name, f.offset, f.width, area.data() + f.offset});
  }
  for (size_t i = 0; i < area.size(); ++i) {
    if (!named[i] && area[i] != 0) {
      fields.push_back({"unnamed", static_cast<uint32_t>(i), 1, &area[i]});
    }
  }
  return fields;
}

// The CRC-32 of the 1,024-byte digest buffer the items fill from its start.
std::string DigestCrcText(const std::vector<DigestItem>& items) {
  std::vector<uint8_t> digest(1024, 0);
  size_t position = 0;
  for (const DigestItem& item : items) {
    // Cuts an item to the room left: with 1,000 bytes used, a 40-byte item adds 24.
    const size_t n = std::min(item.bytes.size(), digest.size() - position);
    std::memcpy(&digest[position], item.bytes.data(), n);
    position += n;
  }
  // The CRC runs over the whole buffer, including the zeros after the last item, so it differs
  // from a CRC of the items alone.
  return HexByte(static_cast<uint32_t>(crc32(0, digest.data(), digest.size())), 8);
}

void DsdtRegionJson(const BootRecord& r, JsonOut& out) {
  if (!r.acpi.dsdt) {
    out.Null();
    return;
  }
  RegionJson(r.acpi.dsdt->before, r.acpi.dsdt->after, out);
}

// Returns the offset of the first region declaration named EXBU, at its 0x5B byte, or -1 when
// there is none.
long FindExbuDeclaration(const Bytes& dsdt) {
  // The search starts after the 36-byte ACPI table header. The bound leaves room for two opcode
  // bytes and a four-character name; a root prefix needs one more, which the test on `name`
  // covers.
  for (size_t i = 36; i + 6 <= dsdt.size(); ++i) {
    if (dsdt[i] != 0x5B || dsdt[i + 1] != 0x80) continue;
    size_t name = i + 2 + (dsdt[i + 2] == 0x5C ? 1 : 0);
    if (name + 4 <= dsdt.size() && std::memcmp(&dsdt[name], "EXBU", 4) == 0) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

void AcpiJson(const BootRecord& r, JsonOut& out) {
  const AcpiRecord& acpi = r.acpi;
  out.BeginObject();
  // Without a digest the key is left out altogether, whereas a missing DSDT, pointer or NVS area
  // is written as null.
  if (acpi.digest) {
    out.Key("digest");
    DigestJson(*acpi.digest, out);
  }
  out.Key("dsdt");
  DsdtJson(acpi.dsdt, out);
  out.Key("facs");
  out.BeginArray();
  for (const FacsRecord& f : acpi.facs) {
    out.BeginObject();
    // The difference is taken modulo 2^32, so a signature that wrapped from FFFFFFF0 to 00000010
    // shows 0x20 added.
    out.Add("added", HexByte(static_cast<uint32_t>(f.signature_after - f.signature_before), 8))
        .Add("address", HexByte(f.address, 8))
        .Add("hardware_signature_after", HexByte(f.signature_after, 8))
        .Add("hardware_signature_before", HexByte(f.signature_before, 8));
    out.EndObject();
  }
  out.EndArray();
  out.Add("get_acpi_table_calls", acpi.get_acpi_table_calls).Key("gnvs_ptr");
  if (acpi.gnvs_ptr) {
    out.Value(HexByte(*acpi.gnvs_ptr, 8));
  } else {
    out.Null();
  }
  out.Key("nvs_area");
  // Both are needed, because the area's address is the pointer's value.
  if (acpi.gnvs_ptr && acpi.nvs_area) {
    out.BeginObject();
    out.Add("address", HexByte(*acpi.gnvs_ptr, 8)).Key("fields");
    NvsFieldsJson(*acpi.nvs_area, out);
    out.Add("size", acpi.nvs_area->size());
    out.EndObject();
  } else {
    out.Null();
  }
  out.EndObject();
}

}  // namespace sim
