/*
 * Turns what the driver did to the machine's identity into five sections of the JSON report. Each
 * section has a function that only reads the report inputs and returns a finished JSON value,
 * which AddIdentitySections stores under its key. Structure changes come from decoding the copies
 * taken before and after the driver with one field table and comparing the decoded values. Objects
 * are built through JsonObject, so members are added in sorted key order; a new member belongs at
 * its alphabetical place, or its insertion loses the benefit of the hint.
 */
#include "boot/identity_report.h"

#include <string>
#include <vector>

#include "boot/json_object.h"
#include "boot/smbios_update_log.h"
#include "core/platform/efi_guids.h"
#include "firmware/firmware.h"
#include "machine/machine.h"

namespace sim {

using nlohmann::json;

namespace {

// Describes where a reported field lies and how to read it: `width` bytes shown as hex, or a
// single byte that picks one of the structure's strings.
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

// Splits the string area after the formatted part into texts, so that string number n ends up at
// index n - 1. Each zero byte closes the text that began at `start`.
std::vector<std::string> StringsOf(const SmbiosStructure& s) {
  std::vector<std::string> strings;
  size_t start = s.size() >= 4 ? s[1] : 0;
  // Leaves out the last byte, the second zero that ends the structure. After the formatted part,
  // "A", 0, "B", 0, 0 yields two texts, with the final 0 never visited.
  for (size_t i = start; i + 1 < s.size(); ++i) {
    if (s[i] != 0) continue;
    // A structure without strings has two zeros here; the first one closes a text of length 0,
    // which must not count as string 1.
    if (i > start) strings.push_back(ReportText(s.data() + start, i - start));
    start = i + 1;
  }
  return strings;
}

// The value of a field as the report shows it: a string field's text (or null for no string),
// else its bytes in hex; null when the structure is too short to hold it.
json FieldValue(const SmbiosStructure& s, const std::vector<std::string>& strings,
                const FieldName& f) {
  size_t width = f.width == 0 ? 1 : f.width;
  // The end of the field is checked against the structure's own length byte. The UUID at 0x08 with
  // 16 bytes needs a length of at least 0x18; a shorter structure reports null.
  if (s.size() < 4 || f.offset + width > s[1]) return nullptr;
  if (f.width != 0) return Hex(s.data() + f.offset, width);
  uint8_t number = s[f.offset];
  // A number beyond the strings present is reported like 0, as null, instead of reading past the
  // vector.
  if (number == 0 || number > strings.size()) return nullptr;
  return strings[number - 1];
}

// Both sides are already JSON, so null can stand for a value that was absent before or after.
json Change(json field, json before, json after) {
  return JsonObject()
      .Add("after", std::move(after))
      .Add("before", std::move(before))
      .Add("field", std::move(field))
      .Take();
}

// Lists named fields in table order, then, for type 11, the strings. Reads the type from `after`,
// which SmbiosChanges guarantees to have at least 4 bytes.
json StructureChanges(const SmbiosStructure& before, const SmbiosStructure& after) {
  json changes = json::array();
  const std::vector<std::string> was = StringsOf(before), now = StringsOf(after);
  for (const FieldName& f : kFields) {
    if (f.type != after[0]) continue;
    json old_value = FieldValue(before, was, f), new_value = FieldValue(after, now, f);
    // JSON null equals null, so a field absent on both sides gives no entry, while one that
    // appears or disappears gives an entry with null on one side. The values are moved out only
    // after this comparison.
    if (old_value != new_value) {
      changes.push_back(Change(f.name, std::move(old_value), std::move(new_value)));
    }
  }
  // OEM Strings have no field of their own per string, so they are named by their 1-based
  // position. A string beyond the old count has null as its earlier value.
  if (after[0] == 11) {
    for (size_t i = 0; i < now.size(); ++i) {
      if (i >= was.size() || was[i] != now[i]) {
        changes.push_back(Change("String " + std::to_string(i + 1),
                                 i < was.size() ? json(was[i]) : json(nullptr), now[i]));
      }
    }
  }
  return changes;
}

// Compares the firmware's current structures with the earlier copy, position by position. Without
// an earlier copy the section is an empty array, so the report still has its key.
json SmbiosChanges(const ReportInputs& in) {
  json out = json::array();
  if (in.smbios_before == nullptr) return out;
  const std::vector<SmbiosStructure>& before = *in.smbios_before;
  const std::vector<SmbiosStructure>& after = in.firmware.smbios().Structures();
  for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
    // Unchanged structures are dropped here, which makes the section a list of differences;
    // `position` keeps the index in the full table, so gaps in it are normal.
    if (after[i] == before[i] || after[i].size() < 4) continue;
    out.push_back(JsonObject()
                      .Add("changes", StructureChanges(before[i], after[i]))
                      .Add("handle", HexByte(after[i][2] | after[i][3] << 8, 4))
                      .Add("position", i)
                      .Add("size_after", after[i].size())
                      .Add("size_before", before[i].size())
                      .Add("type", after[i][0])
                      .Take());
  }
  return out;
}

// Each update in the order the driver made it.
json SmbiosUpdates(const ReportInputs& in) {
  // No update log gives the same empty array as a log without calls.
  if (in.smbios_updates == nullptr) return json::array();
  json out = JsonArray(in.smbios_updates->calls().size());
  for (const SmbiosUpdateCall& c : in.smbios_updates->calls()) {
    // Stays null for a call that carried no value, which keeps it apart from a call whose value
    // was empty. Otherwise the mode decides whether the bytes are shown as text or as hex.
    json value = nullptr;
    if (c.has_value) {
      value = SmbiosUpdateLog::IsTextMode(c.mode) ? json(ReportText(c.value))
                                                  : json(Hex(c.value.data(), c.value.size()));
    }
    JsonObject call;
    call.Add("mode", c.mode)
        .Add("mode_name", SmbiosUpdateLog::ModeName(c.mode))
        .Add("moment", c.moment)
        .Add("position", c.found ? json(c.position) : json(nullptr))
        .Add("result", SmbiosUpdateLog::ResultName(c.result))
        .Add("target", HexByte(c.target))
        .Add("type", c.type)
        .Add("value", std::move(value));
    // Present only when true, so a reader must take a missing key as false. It is added here
    // because it sorts between "value" and "written".
    if (c.value_truncated) call.Add("value_truncated", true);
    out.push_back(call.Add("written", c.result == 0).Take());
  }
  return out;
}

// Lists the writes the firmware's SMBIOS side logged, apart from the update calls above: an update
// with a nonzero result is listed there with "written" false.
json SmbiosWrites(const ReportInputs& in) {
  json out = JsonArray(in.firmware.smbios().writes().size());
  for (const SmbiosWrite& w : in.firmware.smbios().writes()) {
    out.push_back(
        JsonObject().Add("position", w.position).Add("size", w.size).Add("type", w.type).Take());
  }
  return out;
}

// A zero-terminated UCS-2 text of at most 40 characters; characters beyond 0xFF show as '?'.
std::string Narrow(const std::vector<uint8_t>& record, size_t offset) {
  std::vector<uint8_t> text;
  // Steps through 2-byte little-endian characters: bytes 0x41, 0x00 give 'A'. The condition tests
  // the second byte of the pair, so half a character at the end is not read.
  for (size_t i = 0; i < 40 && offset + 2 * i + 1 < record.size(); ++i) {
    uint16_t c = static_cast<uint16_t>(record[offset + 2 * i] | record[offset + 2 * i + 1] << 8);
    if (c == 0) break;
    text.push_back(c <= 0xFF ? static_cast<uint8_t>(c) : '?');
  }
  return ReportText(text);
}

// Reports where the battery record came from and, if it is long enough, its contents. "source"
// says whether the driver wrote the variable during this run, while "stored" says whether it holds
// any data now, so the two are independent.
json BatteryRecord(const ReportInputs& in) {
  static const std::u16string kName = u"VarBatInfo";
  bool rebuilt = false;
  for (const VariableWrite& w : in.firmware.variable_writes()) rebuilt |= w.name == kName;
  UINTN size = 0;
  uint32_t attributes = 0;
  std::vector<uint8_t> record;
  // Reads in two steps: a call with size 0 and no buffer fails with EFI_BUFFER_TOO_SMALL and sets
  // the size needed, then the second call fetches the data. Any other status, such as a variable
  // that does not exist, leaves the record empty.
  if (in.firmware.variables().Get(kName, gOemVariableGuid, &attributes, &size, nullptr) ==
      EFI_BUFFER_TOO_SMALL) {
    record.resize(size);
    in.firmware.variables().Get(kName, gOemVariableGuid, &attributes, &size, record.data());
  }
  // 330 + 40 characters * 2 bytes = 410, the end of the last text. A shorter record gets only
  // "source" and "stored".
  const bool decoded = record.size() >= 410;
  // Little-endian 16-bit value: bytes 0x88, 0x13 give 0x1388, or 5000. There is no bounds check,
  // so call it only when `decoded` holds.
  auto word = [&](size_t at) { return record[at] | record[at + 1] << 8; };
  JsonObject out;
  if (decoded) {
    out.Add("chemistry", Narrow(record, 250))
        .Add("design_capacity_mah", word(2))
        .Add("design_voltage_mv", word(4))
        .Add("device_name", Narrow(record, 170))
        .Add("manufacture_date", HexByte(word(8), 4))
        .Add("manufacturer", Narrow(record, 90))
        .Add("serial_date_text", Narrow(record, 10))
        .Add("serial_number", HexByte(word(6), 4));
  }
  // "source" sorts between "serial_number" and "specification", which is why the decoded members
  // are added in two parts around it.
  out.Add("source", rebuilt ? "rebuilt" : "stored");
  if (decoded) out.Add("specification", Narrow(record, 330));
  return out.Add("stored", !record.empty()).Take();
}

// Shows the 64 bytes from 0xFFFC0 up to 1 MB as hex and text, with the lock state and the writes
// that were refused. The lock queries take a start and a length, so the E segment is 0xE0000 with
// 0x10000 bytes.
json LegacyArea(const ReportInputs& in) {
  const LegacySegments& segments = in.board.legacy_segments();
  const size_t top = 0xFFFC0 - LegacySegments::kBase;
  std::string text;
  for (size_t i = 0; i < 64; ++i) {
    uint8_t b = segments.bytes()[top + i];
    // Bytes outside printable ASCII, 0x20 to 0x7E, become a dot, so the text stays 64 characters
    // long and character n matches byte n of "top_hex".
    text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  }
  json refused = json::array();
  for (const BlockedWrite& w : segments.blocked_writes().records()) {
    refused.push_back(JsonObject()
                          .Add("address", HexByte(w.address, 5))
                          .Add("value", HexByte(w.value, 2 * w.width))
                          .Add("width", w.width)
                          .Take());
  }
  json calls = json::array();
  // Firmware without a legacy region protocol leaves "protocol_calls" an empty array.
  if (const LegacyRegion* region = in.firmware.legacy_region()) {
    static const char* kKinds[] = {"Lock", "BootLock", "UnLock", "Decode"};
    for (const LegacyRegionCall& c : region->calls()) {
      calls.push_back(JsonObject()
                          .Add("call", kKinds[static_cast<int>(c.kind)])
                          .Add("length", HexByte(c.length, 5))
                          .Add("start", HexByte(c.start, 5))
                          .Add("status", StatusText(c.status))
                          .Take());
    }
  }
  return JsonObject()
      .Add("e_segment_locked", segments.IsRangeLocked(0xE0000, 0x10000))
      .Add("f_segment_locked", segments.IsRangeLocked(0xF0000, 0x10000))
      .Add("id_area_locked", segments.IsRangeLocked(0xFFFC0, 0x40))
      .Add("protocol_calls", std::move(calls))
      .Add("refused_write_count", segments.blocked_writes().total())
      .Add("refused_writes", std::move(refused))
      .Add("top_hex", Hex(segments.bytes().data() + top, 64))
      .Add("top_text", text)
      .Take();
}

}  // namespace

// Assigns by key, so a section already in the report under the same name is replaced. `report`
// must be an object or null.
void AddIdentitySections(const ReportInputs& in, json& report) {
  report["smbios_updates"] = SmbiosUpdates(in);
  report["smbios_changes"] = SmbiosChanges(in);
  report["smbios_writes"] = SmbiosWrites(in);
  report["battery_record"] = BatteryRecord(in);
  report["legacy_area"] = LegacyArea(in);
}

}  // namespace sim
