// The machine identity the driver wrote: every SMBIOS structure update and the fields each
// structure changed, the battery record as the driver built or found it, and the legacy
// identification area with the lock state of the E and F segments.
#include <string>
#include <vector>

#include "boot/record_builder.h"
#include "boot/smbios_update_log.h"
#include "firmware/firmware.h"
#include "machine/machine.h"
#include "platform/efi_guids.h"

namespace sim {
namespace {

// One row of the table that drives the comparison. The offset counts from the start of the
// structure, so the type, length and handle take up offsets 0 to 3. A string field's byte holds
// the number of a string, not its text, which is why it needs a width of its own kind.
struct FieldName {
  uint8_t type;
  uint8_t offset;
  uint8_t width;  // 0: a string field
  const char* name;
};

// The fields the driver writes, by the SMBIOS names.
constexpr FieldName kFields[] = {
    {0, 0x0E, 1, "BIOS Characteristics byte 4"},
    {0, 0x10, 1, "BIOS Characteristics byte 6"},
    {0, 0x11, 1, "BIOS Characteristics byte 7"},
    {0, 0x14, 1, "System BIOS Major Release"},
    {0, 0x15, 1, "System BIOS Minor Release"},
    {0, 0x16, 1, "EC Firmware Major Release"},
    {0, 0x17, 1, "EC Firmware Minor Release"},
    {1, 0x04, 0, "Manufacturer"},
    {1, 0x05, 0, "Product Name"},
    {1, 0x06, 0, "Version"},
    {1, 0x07, 0, "Serial Number"},
    {1, 0x08, 16, "UUID"},
    {1, 0x19, 0, "SKU Number"},
    {1, 0x1A, 0, "Family"},
    {2, 0x04, 0, "Manufacturer"},
    {2, 0x05, 0, "Product"},
    {2, 0x06, 0, "Version"},
    {2, 0x07, 0, "Serial Number"},
    {3, 0x04, 0, "Manufacturer"},
    {3, 0x08, 0, "Asset Tag Number"},
    {3, 0x0D, 1, "OEM-defined byte 0"},
    {3, 0x0E, 1, "OEM-defined byte 1"},
    {22, 0x05, 0, "Manufacturer"},
    {22, 0x06, 0, "Manufacture Date"},
    {22, 0x07, 0, "Serial Number"},
    {22, 0x08, 0, "Device Name"},
    {22, 0x09, 1, "Device Chemistry"},
    {22, 0x0A, 2, "Design Capacity"},
    {22, 0x0C, 2, "Design Voltage"},
    {22, 0x0E, 0, "SBDS Version Number"},
    {22, 0x10, 2, "SBDS Serial Number"},
    {22, 0x12, 2, "SBDS Manufacture Date"},
    {22, 0x14, 0, "SBDS Device Chemistry"},
    {22, 0x15, 1, "Design Capacity Multiplier"},
    {22, 0x16, 4, "OEM-specific"},
};

// The value of a field as the report shows it: a string field's text (or none for no string),
// else its bytes in hex; none when the structure is too short to hold it.
std::optional<std::string> FieldValue(const SmbiosStructure& s,
                                      const std::vector<std::string>& strings, const FieldName& f) {
  // A string field still occupies one byte, its string number, so the marker width 0 counts as 1
  // in the bounds check.
  size_t width = f.width == 0 ? 1 : f.width;
  // s[1] is the length of the formatted part, and the strings follow it. With a length of 0x19,
  // the SKU Number at 0x19 would need 0x1A and gives none, so a string's first byte is not taken
  // for a field.
  if (s.size() < 4 || f.offset + width > s[1]) return std::nullopt;
  if (f.width != 0) return Hex(s.data() + f.offset, width);
  uint8_t number = s[f.offset];
  // String numbers start at 1 and 0 stands for no string: number 2 reads strings[1].
  if (number == 0 || number > strings.size()) return std::nullopt;
  return strings[number - 1];
}

// Takes the type from `after` alone, so `after` must not be empty; RecordSmbiosChanges passes over
// structures of fewer than 4 bytes before calling here.
std::vector<FieldChange> StructureChanges(const SmbiosStructure& before,
                                          const SmbiosStructure& after) {
  std::vector<FieldChange> changes;
  const std::vector<std::string> was = SmbiosStrings(before), now = SmbiosStrings(after);
  for (const FieldName& f : kFields) {
    if (f.type != after[0]) continue;
    auto old_value = FieldValue(before, was, f), new_value = FieldValue(after, now, f);
    // Values are compared rather than raw bytes: a string field whose number moved from 1 to 2
    // while its text stayed the same is no change. Two absent values are equal too, so a field
    // that neither structure holds is left out.
    if (old_value != new_value)
      changes.push_back({f.name, f.width == 0, std::move(old_value), std::move(new_value)});
  }
  // Type 11, OEM Strings, has no named string fields, so its strings are compared by position.
  // Going from "A", "B" to "A", "C", "D" gives String 2 (B to C) and String 3 (none to D).
  if (after[0] == 11) {
    for (size_t i = 0; i < now.size(); ++i) {
      if (i >= was.size() || was[i] != now[i]) {
        changes.push_back({"String " + std::to_string(i + 1), true,
                           i < was.size() ? std::optional<std::string>(was[i]) : std::nullopt,
                           now[i]});
      }
    }
  }
  return changes;
}

// Needs r.smbios filled in beforehand, since that is the state after the driver. Structures are
// paired by position, not by handle, and the comparison stops at the end of the shorter list.
void RecordSmbiosChanges(const RecordInputs& in, BootRecord& r) {
  if (in.smbios_before == nullptr) return;
  const std::vector<SmbiosStructure>& before = *in.smbios_before;
  const std::vector<SmbiosStructure>& after = r.smbios;
  for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
    // The first 4 bytes hold the type, length and handle, which the entry below reads. The handle
    // is little-endian: bytes 0x34, 0x12 give 0x1234.
    if (after[i] == before[i] || after[i].size() < 4) continue;
    r.smbios_changes.push_back(
        {i, after[i][0], static_cast<uint16_t>(after[i][2] | after[i][3] << 8), before[i].size(),
         after[i].size(), StructureChanges(before[i], after[i])});
  }
}

// A zero-terminated UCS-2 text of at most 40 characters; characters beyond 0xFF show as '?'.
std::string Narrow(const std::vector<uint8_t>& record, size_t offset) {
  std::vector<uint8_t> text;
  // Both bytes of a character must lie inside the record, so a text cut off by the record's end
  // stops at the last whole character.
  for (size_t i = 0; i < 40 && offset + 2 * i + 1 < record.size(); ++i) {
    uint16_t c = static_cast<uint16_t>(record[offset + 2 * i] | record[offset + 2 * i + 1] << 8);
    if (c == 0) break;
    text.push_back(c <= 0xFF ? static_cast<uint8_t>(c) : '?');
  }
  return ReportText(text);
}

// The texts sit 80 bytes apart, at 10, 90, 170, 250 and 330, which is exactly the 40 characters of
// 2 bytes that Narrow reads at most. A text that fills its field without a terminator therefore
// does not run into the next one.
void RecordBatteryVariable(const RecordInputs& in, BootRecord& r) {
  static const std::u16string kName = u"VarBatInfo";
  BatteryVariable& out = r.battery_record;
  // One write under this name anywhere in the log is enough; the accumulated flag keeps a later
  // write of another variable from clearing it.
  for (const VariableWrite& w : in.firmware.variable_writes()) out.rebuilt |= w.name == kName;
  const Bytes record = StoredVariable(in, kName, gOemVariableGuid).value_or(Bytes{});
  out.stored = !record.empty();
  // The last text starts at 330 and takes 80 bytes, so 410 is the smallest size that holds all the
  // fields. It also makes the unchecked reads in `word` valid.
  out.decoded = record.size() >= 410;
  if (!out.decoded) return;
  auto word = [&](size_t at) { return static_cast<uint16_t>(record[at] | record[at + 1] << 8); };
  out.chemistry = Narrow(record, 250);
  out.design_capacity_mah = word(2);
  out.design_voltage_mv = word(4);
  out.device_name = Narrow(record, 170);
  out.manufacture_date = word(8);
  out.manufacturer = Narrow(record, 90);
  out.serial_date_text = Narrow(record, 10);
  out.serial_number = word(6);
  out.specification = Narrow(record, 330);
}

void RecordLegacyArea(const RecordInputs& in, BootRecord& r) {
  const LegacySegments& segments = in.board.legacy_segments();
  LegacyAreaRecord& area = r.legacy_area;
  // Index of the last 64 bytes below 1 MB within the segment bytes: 0xFFFC0 + 0x40 = 0x100000.
  const size_t top = 0xFFFC0 - LegacySegments::kBase;
  area.top.assign(segments.bytes().begin() + top, segments.bytes().begin() + top + 64);
  area.e_segment_locked = segments.IsRangeLocked(0xE0000, 0x10000);
  area.f_segment_locked = segments.IsRangeLocked(0xF0000, 0x10000);
  area.id_area_locked = segments.IsRangeLocked(0xFFFC0, 0x40);
  area.refused_write_count = segments.blocked_writes().total();
  area.refused_writes = segments.blocked_writes().records();
  if (const LegacyRegion* region = in.firmware.legacy_region()) {
    // Indexed by the numeric value of `kind`, so the names must stay in the order of that
    // enumeration.
    static const char* kKinds[] = {"Lock", "BootLock", "UnLock", "Decode"};
    for (const LegacyRegionCall& c : region->calls()) {
      area.protocol_calls.push_back(
          {kKinds[static_cast<int>(c.kind)], c.start, c.length, c.status});
    }
  }
}

}  // namespace

// Gathers the identity parts of the boot record. The caller must have set r.smbios first, because
// RecordSmbiosChanges reads it as the final state; without an update log, r.smbios_updates keeps
// what it held.
void RecordIdentity(const RecordInputs& in, BootRecord& r) {
  if (in.smbios_updates != nullptr) r.smbios_updates = in.smbios_updates->calls();
  RecordSmbiosChanges(in, r);
  r.smbios_writes = in.firmware.smbios().writes();
  RecordBatteryVariable(in, r);
  RecordLegacyArea(in, r);
}

}  // namespace sim
