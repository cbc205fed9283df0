// The report's sections that come from the simulated firmware.
#include "boot/json_object.h"
#include "boot/report_builder.h"
#include "firmware/firmware.h"

namespace sim {
namespace {

using nlohmann::json;

// The report is UTF-8 JSON, so anything that is not ASCII is replaced by '?' instead of being
// converted.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

// A null address means the caller was the host and not driver code.
std::string Owner(const ReportInputs& in, const void* address) {
  return address == nullptr ? "host" : in.module.SymbolName(address);
}

json EventsSection(const ReportInputs& in) {
  json events = JsonArray(in.firmware.events().size());
  for (const EventInfo& e : in.firmware.events()) {
    // A missing group or notify function is written as an empty string, so the keys are present
    // for every event. The creator has no such case: a null one reads "host". The type is padded
    // to three digits, so 0 gives "0x000".
    events.push_back(JsonObject()
                         .Add("closed", e.closed)
                         .Add("created_by", Owner(in, e.creator))
                         .Add("dispatched", e.dispatched)
                         .Add("group", e.group ? GuidText(*e.group) : "")
                         .Add("notify", e.notify ? Owner(in, e.notify) : "")
                         .Add("signalled", e.signalled)
                         .Add("tpl", e.tpl)
                         .Add("type", HexByte(e.type, 3))
                         .Take());
  }
  return events;
}

json VariableWritesSection(const ReportInputs& in) {
  json writes = JsonArray(in.firmware.variable_writes().size());
  for (const VariableWrite& w : in.firmware.variable_writes()) {
    // This lists calls, not final contents: a variable written twice appears twice, with the
    // status each call got. The size is in bytes, half the length of the hex text in "data".
    writes.push_back(JsonObject()
                         .Add("attributes", HexByte(w.attributes))
                         .Add("by", Owner(in, w.caller))
                         .Add("data", Hex(w.data.data(), w.data.size()))
                         .Add("guid", GuidText(w.guid))
                         .Add("name", Narrow(w.name))
                         .Add("size", w.data.size())
                         .Add("status", StatusText(w.status))
                         .Take());
  }
  return writes;
}

json VariableStoreSection(const ReportInputs& in) {
  // The entries are held in a local so that the array size and the loop come from the same list.
  const auto entries = in.firmware.variables().Entries();
  json store = JsonArray(entries.size());
  for (const VariableStore::Entry& e : entries) {
    store.push_back(JsonObject()
                        .Add("attributes", HexByte(e.attributes))
                        .Add("data", Hex(e.data.data(), e.data.size()))
                        .Add("guid", GuidText(e.guid))
                        .Add("name", Narrow(e.name))
                        .Add("size", e.data.size())
                        .Take());
  }
  return store;
}

json SmbiosSection(const ReportInputs& in) {
  json structures = json::array();
  for (const SmbiosStructure& s : in.firmware.smbios().Structures()) {
    // A structure shorter than the 4-byte SMBIOS header has no usable length byte, so its
    // formatted area counts as empty.
    size_t formatted = s.size() >= 4 ? s[1] : 0;
    json strings = json::array();
    size_t start = formatted;
    // Each zero byte ends one string, and start then moves past it. The final byte is left out
    // because it only closes the set. For a structure without strings, which ends in two zeros,
    // the first zero is met with i equal to start and nothing is added.
    for (size_t i = formatted; i + 1 < s.size(); ++i) {
      if (s[i] != 0) continue;
      if (i > start) strings.push_back(ReportText(s.data() + start, i - start));
      start = i + 1;
    }
    // The length byte comes from the table and may exceed the bytes present, so the formatted part
    // is cut to the structure's size. The handle is little-endian: bytes 0x34, 0x12 read "0x1234".
    // A structure too short to hold one gets an empty handle, and an empty structure gets type 0.
    structures.push_back(JsonObject()
                             .Add("formatted", Hex(s.data(), std::min(formatted, s.size())))
                             .Add("handle", s.size() >= 4 ? HexByte(s[2] | (s[3] << 8), 4) : "")
                             .Add("strings", std::move(strings))
                             .Add("type", s.empty() ? 0 : s[0])
                             .Take());
  }
  return structures;
}

// The script's entries, or the calls it refused; a refused call's fields are shown as they were
// passed, whatever they hold.
json ScriptSection(const std::vector<ScriptEntry>& list) {
  json entries = json::array();
  for (const ScriptEntry& e : list) {
    JsonObject entry;
    // Only opcode 0 is given a name; the raw opcode stays beside it, so entries marked "other" can
    // still be told apart.
    entry.Add("address", HexByte(e.address, 2))
        .Add("count", e.count)
        .Add("data", Hex(e.data.data(), e.data.size()))
        .Add("opcode", e.opcode)
        .Add("operation", e.opcode == 0 ? "io-write" : "other")
        .Add("source", e.source)
        .Add("status", StatusText(e.status));
    // The plain widths run from 0 to 3, and 8 << width gives their bits: 1 gives 16 and 3 gives
    // 64. Higher values do not follow this rule, and a refused call may hold one too large to
    // shift by, so these go out raw under a different key.
    if (e.width <= EfiBootScriptWidthUint64) {
      entry.Add("width_bits", 8u << e.width);
    } else {
      entry.Add("width", e.width);
    }
    entries.push_back(entry.Take());
  }
  return entries;
}

// Types without a case here share the name "other", so a block's exact type is not recoverable
// from the report.
const char* MemoryTypeName(EFI_MEMORY_TYPE type) {
  switch (type) {
    case EfiBootServicesData:
      return "EfiBootServicesData";
    case EfiACPIMemoryNVS:
      return "EfiACPIMemoryNVS";
    case EfiACPIReclaimMemory:
      return "EfiACPIReclaimMemory";
    case EfiRuntimeServicesData:
      return "EfiRuntimeServicesData";
    default:
      return "other";
  }
}

// Memory that outlives boot services on purpose (it is handed to the operating system).
bool KeptAfterBoot(EFI_MEMORY_TYPE type) {
  return type == EfiACPIMemoryNVS || type == EfiACPIReclaimMemory || type == EfiRuntimeServicesData;
}

// Outstanding pool split in two: blocks the operating system keeps, and leaks.
json PoolSection(const ReportInputs& in, bool kept) {
  // Called once for each value of `kept`. Both calls apply the same test to the outstanding
  // blocks, so the two lists do not overlap and together cover them.
  json blocks = json::array();
  for (const PoolBlock& b : in.firmware.OutstandingPool()) {
    if (KeptAfterBoot(b.type) != kept) {
      continue;
    }
    // Eight digits is a minimum: a longer 64-bit address is written in full.
    blocks.push_back(JsonObject()
                         .Add("address", HexByte(reinterpret_cast<uintptr_t>(b.address), 8))
                         .Add("owner", Owner(in, b.owner))
                         .Add("size", b.size)
                         .Add("type", MemoryTypeName(b.type))
                         .Take());
  }
  return blocks;
}

}  // namespace

// Sections are stored by key, so an existing section of the same name in the report is replaced
// and other keys are left alone.
void AddFirmwareSections(const ReportInputs& in, json& report) {
  report["events"] = EventsSection(in);
  report["variables"] = VariableWritesSection(in);
  report["variable_store"] = VariableStoreSection(in);
  report["smbios"] = SmbiosSection(in);
  report["s3_script"] = ScriptSection(in.firmware.s3_script());
  report["s3_script_refused"] = ScriptSection(in.firmware.s3_script_refused());
  report["leaks"] = PoolSection(in, false);
  report["pool_kept"] = PoolSection(in, true);
  json bad = json::array();
  // These are the calls the firmware logged as bad frees. They are separate from the leaks above,
  // which come from blocks still outstanding.
  for (const BadFree& f : in.firmware.bad_frees()) {
    bad.push_back({{"address", HexByte(reinterpret_cast<uintptr_t>(f.address), 8)},
                   {"by", Owner(in, f.caller)}});
  }
  report["bad_frees"] = bad;
}

}  // namespace sim
