// The report's view of the machine identity the driver wrote.
#include "decode/smbios_update_modes.h"
#include "report/json_out.h"

namespace sim {

// Writes the SMBIOS update calls, the resulting structure changes and writes, the battery record
// and the legacy area as JSON. Each function takes its own part of the boot record and writes one
// value after the caller's key, arrays keeping the recorded order. None of them depends on another
// having run. Optional facts appear either as null or as a missing key, and readers of the report
// rely on which of the two a member uses.
void SmbiosUpdatesJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const SmbiosUpdateCall& c : r.smbios_updates) {
    out.BeginObject();
    out.Add("mode", c.mode)
        .Add("mode_name", decode::SmbiosUpdateModeName(c.mode))
        .Add("moment", c.moment)
        .Key("position");
    // A position counts only if the structure was found; null keeps an unset one from being read
    // as a real place.
    if (c.found) {
      out.Value(c.position);
    } else {
      out.Null();
    }
    out.Add("result", decode::SmbiosUpdateResultName(c.result))
        .Add("target", HexByte(c.target))
        .Add("type", c.type)
        .Key("value");
    // The test for a value comes first, so a call without one gives null, while an empty value
    // still goes through the text or hex branch.
    if (!c.has_value) {
      out.Null();
    } else if (decode::IsSmbiosTextMode(c.mode)) {
      out.Value(ReportText(c.value));
    } else {
      out.Value(Hex(c.value));
    }
    // Present only when true; a missing key means the value was not marked as cut.
    if (c.value_truncated) out.Add("value_truncated", true);
    // Derived from the result code: 0 gives true and any other result false.
    out.Add("written", c.result == 0);
    out.EndObject();
  }
  out.EndArray();
}

void SmbiosChangesJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const StructureChange& s : r.smbios_changes) {
    out.BeginObject();
    out.Key("changes");
    out.BeginArray();
    for (const FieldChange& c : s.changes) {
      out.BeginObject();
      // The new value comes before the old one because the keys are in alphabetical order.
      out.Add("after", c.after).Add("before", c.before).Add("field", c.field);
      out.EndObject();
    }
    out.EndArray();
    out.Add("handle", HexByte(s.handle, 4))
        .Add("position", s.position)
        .Add("size_after", s.size_after)
        .Add("size_before", s.size_before)
        .Add("type", s.type);
    out.EndObject();
  }
  out.EndArray();
}

void SmbiosWritesJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const SmbiosWrite& w : r.smbios_writes) {
    out.BeginObject();
    out.Add("position", w.position).Add("size", w.size).Add("type", w.type);
    out.EndObject();
  }
  out.EndArray();
}

void BatteryRecordJson(const BootRecord& r, JsonOut& out) {
  const BatteryVariable& b = r.battery_record;
  out.BeginObject();
  // An undecoded record shows only source and stored. The flag is tested again further down
  // because source sorts between serial_number and specification.
  if (b.decoded) {
    out.Add("chemistry", b.chemistry)
        .Add("design_capacity_mah", b.design_capacity_mah)
        .Add("design_voltage_mv", b.design_voltage_mv)
        .Add("device_name", b.device_name)
        .Add("manufacture_date", HexByte(b.manufacture_date, 4))
        .Add("manufacturer", b.manufacturer)
        .Add("serial_date_text", b.serial_date_text)
        .Add("serial_number", HexByte(b.serial_number, 4));
  }
  out.Add("source", b.rebuilt ? "rebuilt" : "stored");
  if (b.decoded) out.Add("specification", b.specification);
  out.Add("stored", b.stored);
  out.EndObject();
}

void LegacyAreaJson(const BootRecord& r, JsonOut& out) {
  const LegacyAreaRecord& a = r.legacy_area;
  const std::string text = PrintableText(a.top);
  out.BeginObject();
  out.Add("e_segment_locked", a.e_segment_locked)
      .Add("f_segment_locked", a.f_segment_locked)
      .Add("id_area_locked", a.id_area_locked)
      .Key("protocol_calls");
  out.BeginArray();
  for (const LegacyRegionCallRecord& c : a.protocol_calls) {
    out.BeginObject();
    out.Add("call", c.call)
        .Add("length", HexByte(c.length, 5))
        .Add("start", HexByte(c.start, 5))
        .Add("status", StatusText(c.status));
    out.EndObject();
  }
  out.EndArray();
  // The count comes from a field of its own, not from the array's length, so do not assume that
  // the two agree.
  out.Add("refused_write_count", a.refused_write_count).Key("refused_writes");
  out.BeginArray();
  for (const BlockedWrite& w : a.refused_writes) {
    out.BeginObject();
    // The width is in bytes, two hex digits each: a 2-byte write asks for 4 digits. Five digits
    // are enough for an address below 1 MB.
    out.Add("address", HexByte(w.address, 5))
        .Add("value", HexByte(w.value, 2 * w.width))
        .Add("width", w.width);
    out.EndObject();
  }
  out.EndArray();
  // Both members show the same bytes, once in hex and once as text.
  out.Add("top_hex", Hex(a.top)).Add("top_text", text);
  out.EndObject();
}

}  // namespace sim
