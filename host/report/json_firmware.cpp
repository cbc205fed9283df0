// The report's sections that come from the simulated firmware.
#include "firmware/guid.h"
#include "report/json_out.h"

namespace sim {
namespace {

// Writes the firmware side of the boot record: pool blocks, boot script entries, events,
// variables, SMBIOS structures and bad frees. Each section is an array with one object per record,
// in the record's own order, and an empty list gives []. Leaks and kept blocks share this
// function, and accepted and refused script calls share ScriptJson, so each pair has the same
// layout. Keys are written in alphabetical order by hand, and a new member has to go in at its
// sorted place.
void PoolJson(const std::vector<PoolRecord>& blocks, JsonOut& out) {
  out.BeginArray();
  for (const PoolRecord& b : blocks) {
    out.BeginObject();
    out.Add("address", HexByte(b.address, 8))
        .Add("owner", b.owner)
        .Add("size", b.size)
        .Add("type", b.type);
    out.EndObject();
  }
  out.EndArray();
}

// The script's entries, or the calls it refused; a refused call's fields are shown as they were
// passed, whatever they hold.
void ScriptJson(const std::vector<ScriptEntry>& list, JsonOut& out) {
  out.BeginArray();
  for (const ScriptEntry& e : list) {
    out.BeginObject();
    out.Add("address", HexByte(e.address, 2))
        .Add("count", e.count)
        .Add("data", Hex(e.data))
        .Add("opcode", e.opcode)
        .Add("operation", e.opcode == 0 ? "io-write" : "other")
        .Add("source", e.source)
        .Add("status", StatusText(e.status));
    // Widths 0 to 3 become 8, 16, 32 and 64 bits: width 2 gives 8 << 2 = 32. A refused call may
    // hold any number, and the test keeps a large one from shifting past the integer's size; it is
    // shown raw under another key.
    if (e.width <= EfiBootScriptWidthUint64) {
      out.Add("width_bits", 8u << e.width);
    } else {
      out.Add("width", e.width);
    }
    out.EndObject();
  }
  out.EndArray();
}

}  // namespace

void EventsJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const EventRecord& e : r.events) {
    out.BeginObject();
    // An event without a group or a notify name gets an empty string, so these members are present
    // for every event.
    out.Add("closed", e.closed)
        .Add("created_by", e.created_by)
        .Add("dispatched", e.dispatched)
        .Add("group", e.group ? GuidText(*e.group) : "")
        .Add("notify", e.notify.value_or(""))
        .Add("signalled", e.signalled)
        .Add("tpl", e.tpl)
        .Add("type", HexByte(e.type, 3));
    out.EndObject();
  }
  out.EndArray();
}

void VariablesJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const VariableRecord& w : r.variable_writes) {
    out.BeginObject();
    // The size counts the data's bytes, not the hex digits that show them.
    out.Add("attributes", HexByte(w.attributes))
        .Add("by", w.by)
        .Add("data", Hex(w.data))
        .Add("guid", GuidText(w.guid))
        .Add("name", w.name)
        .Add("size", w.data.size())
        .Add("status", StatusText(w.status));
    out.EndObject();
  }
  out.EndArray();
}

void VariableStoreJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const VariableRecord& e : r.variable_store) {
    out.BeginObject();
    // The same record type as in VariablesJson, but without the writer and the status.
    out.Add("attributes", HexByte(e.attributes))
        .Add("data", Hex(e.data))
        .Add("guid", GuidText(e.guid))
        .Add("name", e.name)
        .Add("size", e.data.size());
    out.EndObject();
  }
  out.EndArray();
}

void SmbiosJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const SmbiosStructure& s : r.smbios) {
    // An SMBIOS header has the type in byte 0, the formatted area's length in byte 1 and the
    // handle in bytes 2 and 3. With fewer than four bytes the length counts as 0 and the handle is
    // empty.
    const size_t formatted = s.size() >= 4 ? s[1] : 0;
    out.BeginObject();
    // The length byte may claim more than is there: 24 in a 10-byte structure shows 10 bytes. The
    // handle is little-endian, so bytes 34 12 give 0x1234.
    out.Add("formatted", Hex(s.data(), std::min(formatted, s.size())))
        .Add("handle", s.size() >= 4 ? HexByte(s[2] | (s[3] << 8), 4) : "")
        .Key("strings")
        .Strings(SmbiosStrings(s));
    out.Add("type", s.empty() ? 0 : s[0]);
    out.EndObject();
  }
  out.EndArray();
}

void S3ScriptJson(const BootRecord& r, JsonOut& out) {
  ScriptJson(r.s3_script, out);
}
void S3ScriptRefusedJson(const BootRecord& r, JsonOut& out) {
  ScriptJson(r.s3_script_refused, out);
}
void LeaksJson(const BootRecord& r, JsonOut& out) {
  PoolJson(r.leaks, out);
}
void PoolKeptJson(const BootRecord& r, JsonOut& out) {
  PoolJson(r.pool_kept, out);
}

void BadFreesJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const BadFreeRecord& f : r.bad_frees) {
    out.BeginObject();
    out.Add("address", HexByte(f.address, 8)).Add("by", f.by);
    out.EndObject();
  }
  out.EndArray();
}

}  // namespace sim
