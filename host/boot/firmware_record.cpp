// The parts of a boot's record that come from the simulated firmware.
#include "boot/record_builder.h"
#include "firmware/firmware.h"

namespace sim {
namespace {

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

// A null address stands for the host itself; any other address is resolved to a symbol name of the
// driver module.
std::string Owner(const RecordInputs& in, const void* address) {
  return address == nullptr ? "host" : in.module.SymbolName(address);
}

void RecordEvents(const RecordInputs& in, BootRecord& r) {
  for (const EventInfo& e : in.firmware.events()) {
    EventRecord event;
    event.type = e.type;
    event.tpl = e.tpl;
    event.created_by = Owner(in, e.creator);
    // Owner would turn a null notify into "host", so an event without a notify function leaves
    // this field as it was constructed.
    if (e.notify != nullptr) event.notify = Owner(in, e.notify);
    event.group = e.group;
    event.signalled = e.signalled;
    event.dispatched = e.dispatched;
    event.closed = e.closed;
    r.events.push_back(std::move(event));
  }
}

void RecordVariables(const RecordInputs& in, BootRecord& r) {
  for (const VariableWrite& w : in.firmware.variable_writes()) {
    r.variable_writes.push_back(
        {Narrow(w.name), w.guid, w.attributes, w.data, Owner(in, w.caller), w.status, w.time_ns});
  }
  // The entries above are the logged calls, with caller, status and time. These are the store's
  // contents, which carry none of that, so the caller is left empty and status and time are zero.
  in.firmware.variables().ForEachEntry([&r](const std::u16string& name, const EFI_GUID& guid,
                                            uint32_t attributes, const Bytes& data) {
    r.variable_store.push_back({Narrow(name), guid, attributes, data, "", 0, 0});
  });
}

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
void RecordPool(const RecordInputs& in, BootRecord& r) {
  // The memory type alone decides the list, so a block lands in exactly one of pool_kept and
  // leaks.
  for (const PoolBlock& b : in.firmware.OutstandingPool()) {
    PoolRecord block{reinterpret_cast<uintptr_t>(b.address), Owner(in, b.owner), b.size,
                     MemoryTypeName(b.type)};
    (KeptAfterBoot(b.type) ? r.pool_kept : r.leaks).push_back(std::move(block));
  }
  for (const BadFree& f : in.firmware.bad_frees()) {
    r.bad_frees.push_back({reinterpret_cast<uintptr_t>(f.address), Owner(in, f.caller)});
  }
}

void RecordFaults(const RecordInputs& in, BootRecord& r) {
  Faults& faults = in.firmware.faults();
  for (int kind = 0; kind < Faults::kKindCount; ++kind) {
    const auto k = static_cast<Faults::Kind>(kind);
    // Kinds that did not fire are left out; for the others the target they were set on is recorded
    // beside the name.
    if (faults.fired(k) > 0) r.faults_fired.push_back({Faults::KindName(k), faults.target(k)});
  }
}

void RecordProtocolWaits(const RecordInputs& in, BootRecord& r) {
  for (const ProtocolDatabase::NotifyWait& w : in.firmware.protocols().NotifyWaits()) {
    std::string notify;
    for (const EventInfo& e : in.firmware.events()) {
      // The wait holds only an event handle, so its notify function is looked up among the events.
      // With no match the name stays empty, and if several match, the last one wins.
      if (e.handle == w.event && e.notify != nullptr) notify = Owner(in, e.notify);
    }
    r.protocol_waits.push_back({in.firmware.ProtocolName(w.guid), notify, w.installed});
  }
  r.unsupported_calls = in.firmware.unsupported_calls().size();
}

}  // namespace

// The helpers append to the record's lists while the SMBIOS and S3 fields are assigned, so running
// this twice on one record would duplicate the events, variables and pool blocks.
void RecordFirmware(const RecordInputs& in, BootRecord& r) {
  RecordEvents(in, r);
  RecordVariables(in, r);
  r.smbios = in.firmware.smbios().Structures();
  r.smbios_entry_point = in.firmware.smbios().entry_point();
  r.s3_script = in.firmware.s3_script();
  r.s3_script_refused = in.firmware.s3_script_refused();
  RecordPool(in, r);
  RecordFaults(in, r);
  RecordProtocolWaits(in, r);
}

std::vector<std::string> SmbiosStrings(const SmbiosStructure& s) {
  std::vector<std::string> strings;
  // Byte 1 of an SMBIOS structure is the length of its formatted area, and the strings begin right
  // after it.
  const size_t formatted = s.size() >= 4 ? s[1] : 0;
  size_t start = formatted;
  // The last byte is not examined, as it closes the string set. With a formatted length of 4 and
  // "AB", 0, 0 behind it (8 bytes), the zero at 6 ends "AB" and byte 7 is skipped. A length beyond
  // the structure gives no strings.
  for (size_t i = formatted; i + 1 < s.size(); ++i) {
    if (s[i] != 0) continue;
    if (i > start) strings.push_back(ReportText(s.data() + start, i - start));
    start = i + 1;
  }
  return strings;
}

}  // namespace sim
