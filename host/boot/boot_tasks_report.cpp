// The report's sections on the boot-time tasks and the SPD check: the NVS area's fields by
// name, what each ready-to-boot signal did (detections, EC writes of the platform programming,
// chipset pairs, the hardware-identity comparison), the SPD check's outcome and, when the boot
// halted, where. Everything here is read from the simulated machine and firmware with the
// host's own layouts; nothing is taken from the driver.
#include <cstring>

#include "boot/report_builder.h"
#include "core/platform/efi_guids.h"
#include "firmware/firmware.h"
#include "firmware/guid.h"
#include "machine/machine.h"

namespace sim {
namespace {

using nlohmann::json;

// The fields of the platform NVS area that the ready-to-boot work fills, as the ACPI control
// methods read them.
struct NvsField {
  const char* name;
  uint16_t offset;
  // The top bit asks for hex bytes at a small size too, and the low seven bits are the size: 4 |
  // 0x80 is four bytes shown one by one.
  uint8_t width;  // bytes, little-endian; above 4: shown as hex bytes
};

// Offsets count from the start of the area and may leave gaps, as between 0x0B0 and 0x0B5. A new
// row is enough to add a field to the report. The filler covers 0x0BD to 0x0E1, and its end byte
// follows at 0x0E2.
constexpr NvsField kNvsFields[] = {
    {"setup_option_89", 0x099, 1},      {"setup_option_40", 0x09B, 1},
    {"reserved_09c", 0x09C, 1},         {"wlan_vendor_id", 0x09D, 2},
    {"wlan_device_id", 0x09F, 2},       {"wlan_subsystem_vendor_id", 0x0A1, 2},
    {"wlan_subsystem_id", 0x0A3, 2},    {"bluetooth_vendor_id", 0x0A5, 2},
    {"bluetooth_product_id", 0x0A7, 2}, {"aux_usb_vendor_id", 0x0A9, 2},
    {"aux_usb_product_id", 0x0AB, 2},   {"wimax_vendor_id", 0x0AD, 2},
    {"wimax_product_id", 0x0AF, 2},     {"memory_above_4g", 0x0B5, 1},
    {"platform_ready", 0x0B6, 1},       {"product_bcd", 0x0B7, 4 | 0x80},
    {"cmos_72_copy", 0x0BC, 1},         {"filler", 0x0BD, 37},
    {"filler_end", 0x0E2, 1},           {"board_subsystem_byte", 0x0E4, 1},
    {"platform_record_byte", 0x400, 4},
};

// Both name and GUID must match. The store is read as it stands when the report is built, so a
// value changed during the boot shows its final state.
std::optional<std::vector<uint8_t>> StoredVariable(const ReportInputs& in,
                                                   const std::u16string& name,
                                                   const EFI_GUID& guid) {
  for (const VariableStore::Entry& e : in.firmware.variables().Entries()) {
    if (e.name == name && SameGuid(e.guid, guid)) return e.data;
  }
  return std::nullopt;
}

// Yields JSON null when the pointer variable is missing, is not four bytes long or holds zero, so
// the report still has the key.
json NvsSection(const ReportInputs& in) {
  const auto pointer = StoredVariable(in, u"GNVS_PTR", gNvsPointerVariableGuid);
  if (!pointer || pointer->size() != 4) return nullptr;
  uint32_t address = 0;
  // Copied rather than cast, because the vector's bytes carry no promise of alignment for a 32-bit
  // read.
  std::memcpy(&address, pointer->data(), 4);
  if (address == 0) return nullptr;
  // The simulated physical address is used directly as a pointer in this process. The area must
  // therefore be mapped below 4 GiB and be readable up to offset 0x403, the end of the last field
  // in the table.
  const auto* area = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
  json fields = json::object();
  for (const NvsField& f : kNvsFields) {
    // For 0x84 the mask leaves 4 and the flag picks hex bytes; for 37 the size alone does.
    const uint8_t width = f.width & 0x7F;
    if ((f.width & 0x80) != 0 || width > 4) {
      fields[f.name] = Hex(area + f.offset, width);
      continue;
    }
    uint32_t value = 0;
    // The lowest address holds the lowest byte: 86 80 at offset 0x09D reads as 0x8086, printed
    // with two digits per byte.
    for (uint8_t i = 0; i < width; ++i) value |= uint32_t{area[f.offset + i]} << (8 * i);
    fields[f.name] = HexByte(value, width * 2);
  }
  return {{"address", HexByte(address, 8)}, {"fields", fields}};
}

// Times that bound the n-th ready-to-boot signal: from its start to the next one's (or the end).
struct Window {
  uint64_t begin;
  uint64_t end;
  // The end is excluded, so an event at the very start of the next signal is counted there and not
  // twice.
  bool Holds(uint64_t t) const { return t >= begin && t < end; }
};

// One window per signal, in the order of the start times; with no signals the report gets an empty
// list.
std::vector<Window> SignalWindows(const ReportInputs& in) {
  const std::vector<uint64_t>& starts = in.firmware.ready_to_boot_times();
  std::vector<Window> windows;
  for (size_t i = 0; i < starts.size(); ++i) {
    // With starts 100 and 250, an event at 249 goes to the first signal and one at 250 to the
    // second, whose window is open-ended.
    windows.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : UINT64_MAX});
  }
  return windows;
}

// When the observed hook ran within the window.
std::optional<Window> HookWindow(const ReportInputs& in, const Window& signal, Observed hook) {
  // Comparing addresses ties the trace record to the observed symbol itself, whatever name the
  // trace shows for it.
  const void* function = in.module.observed().Address(hook);
  for (const TraceRecord& record : in.trace.records()) {
    if (record.kind == TraceRecord::kHook && record.function == function &&
        signal.Holds(record.sim_start_ns)) {
      // The window lasts at least one nanosecond. If the clock stood still during the hook, [500,
      // 501) keeps the events stamped 500, which [500, 500) would lose.
      return Window{record.sim_start_ns, std::max(record.sim_end_ns, record.sim_start_ns + 1)};
    }
  }
  return std::nullopt;
}

size_t Searches(const ReportInputs& in, const Window& w, const EFI_GUID& guid) {
  size_t n = 0;
  for (const HandleSearch& s : in.firmware.handle_searches()) {
    n += SameGuid(s.guid, guid) && w.Holds(s.time_ns) ? 1 : 0;
  }
  return n;
}

// Reads of the WLAN bridge (bus 0, device 3, function 1) through the configuration window.
size_t WlanBridgeReads(const ReportInputs& in, const Window& w) {
  size_t n = 0;
  // Device 3 adds 0x18000 and function 1 adds 0x1000, which makes 0xE0019000. The function's own 4
  // KiB page bounds the count, so neighbouring functions do not add to it.
  const uint64_t bridge = 0xE0000000 + 3 * 0x8000 + 1 * 0x1000;
  for (const MemoryAccess& a : in.board.pci_window_reads().records()) {
    n += a.address >= bridge && a.address < bridge + 0x1000 && w.Holds(a.time_ns) ? 1 : 0;
  }
  return n;
}

std::optional<std::vector<uint8_t>> WrittenIn(const ReportInputs& in, const Window& w,
                                              const std::u16string& name) {
  // Overwritten on each match, so the last write in the window remains. It stays unset when there
  // was none, and holds an empty vector after a write without data.
  std::optional<std::vector<uint8_t>> last;
  for (const VariableWrite& v : in.firmware.variable_writes()) {
    if (v.name == name && w.Holds(v.time_ns)) last = v.data;
  }
  return last;
}

std::string UsbIdText(const std::vector<uint8_t>& id) {
  if (id.size() != 4) return Hex(id.data(), id.size());
  // Each half is low byte first: 86 80 89 00 stands for the ids 0x8086 and 0x0089.
  return HexByte(id[0] | (id[1] << 8), 4) + ":" + HexByte(id[2] | (id[3] << 8), 4);
}

// Which module kinds "OEMDeviceStatus" asked for, and how each was answered in this signal.
json Detections(const ReportInputs& in, const Window& w) {
  const auto requests = StoredVariable(in, u"OEMDeviceStatus", gEfiGlobalVariableGuid);
  // The size is checked before the byte is read. A variable of more than eight bytes is treated as
  // no request at all, just like a missing one.
  auto asked = [&](size_t byte) {
    return requests && requests->size() > byte && requests->size() <= 8 && (*requests)[byte] != 0;
  };
  const size_t usb_searches = Searches(in, w, gEfiUsbIoProtocolGuid);
  const size_t bridge_reads = WlanBridgeReads(in, w);
  json out = json::object();
  out["usb_searches"] = usb_searches;
  out["wlan_pci_reads"] = bridge_reads;
  size_t descriptor_reads = 0;
  for (const auto& r : in.firmware.devices().descriptor_reads()) {
    descriptor_reads += w.Holds(r.time_ns) ? 1 : 0;
  }
  out["descriptor_reads"] = descriptor_reads;
  // Bridge reads in the window are the sign of a real PCI lookup; a request without them is
  // reported as answered from the cache.
  out["wlan"] = !asked(2) ? "not asked" : bridge_reads > 0 ? "pci" : "cache";
  struct UsbKind {
    const char* name;
    size_t byte;
    const char16_t* variable;
  };
  // Each row ties a report key to its request byte and to the variable that receives the id found.
  // A null variable means that the search count has to serve as evidence.
  const UsbKind kinds[] = {{"bluetooth", 5, u"BTModuleID"},
                           {"combo_bluetooth", 6, u"ComboBTModuleID"},
                           {"wimax", 7, u"WiMAXModuleID"},
                           {"aux_usb", 3, nullptr}};
  for (const UsbKind& k : kinds) {
    std::string how = "not asked";
    if (asked(k.byte)) {
      const auto written = k.variable ? WrittenIn(in, w, k.variable) : std::nullopt;
      // An id written during this signal is taken as proof of a search for this kind and is shown
      // with it, so it comes before the weaker signs.
      if (written) {
        how = "usb search: " + UsbIdText(*written);
      } else if (k.variable == nullptr && usb_searches > 0) {
        how = "usb search";
      } else if (k.byte == 5 && asked(2) && bridge_reads > 0) {
        how = "table";
      } else {
        how = "cache";
      }
    }
    out[k.name] = how;
  }
  return out;
}

// Writes become "offset=value" and other commands show their command byte. Reads and incomplete
// writes give an empty string, which the caller leaves out.
std::string EcOpText(const EcTransaction& t) {
  if (t.kind == EcTransactionKind::kWrite && t.has_offset && t.has_value) {
    return HexByte(t.offset) + "=" + HexByte(t.value);
  }
  if (t.kind == EcTransactionKind::kOther) return "command " + HexByte(t.command);
  return "";
}

// EC writes and commands of the platform programming, in order.
json EcWrites(const ReportInputs& in, const Window& signal) {
  json writes = json::array();
  // The list is narrowed from the whole signal to the run of this one hook, so EC traffic of other
  // hooks stays out. It is empty when the hook did not run.
  const auto hook = HookWindow(in, signal, Observed::kProgramPlatformOnReadyToBoot);
  if (!hook) return writes;
  for (const EcTransaction& t : in.board.ec().Transactions()) {
    // Dropping attempts above the first keeps a retried operation from appearing several times.
    if (!hook->Holds(t.time_ns) || t.attempt > 1) continue;
    const std::string text = EcOpText(t);
    if (!text.empty()) writes.push_back(text);
  }
  return writes;
}

// Unlike the EC list, this one takes the writes of the whole signal, in the order they were
// recorded.
json ChipsetPairs(const ReportInputs& in, const Window& w) {
  json pairs = json::array();
  for (const IndexedWrite& write : in.board.index_registers().writes().records()) {
    if (w.Holds(write.time_ns)) pairs.push_back(HexByte(write.index) + "=" + HexByte(write.value));
  }
  return pairs;
}

// Reads a fixed-size string field that may lack a terminator. SystemConfig also compares system
// strings through this text, so bytes after the first zero do not count there.
std::string FieldText(const std::vector<uint8_t>& record, size_t offset, size_t size) {
  std::string text;
  for (size_t i = offset; i < offset + size && i < record.size() && record[i] != 0; ++i) {
    // Unprintable bytes become dots, which keeps the result plain ASCII and valid in JSON.
    text += record[i] >= 0x20 && record[i] < 0x7F ? static_cast<char>(record[i]) : '.';
  }
  return text;
}

// The serial is shown in hex, as it is not taken to be text. Sizes are clamped, so a short record
// gives shorter or empty fields.
json RecordFields(const std::vector<uint8_t>& record) {
  return {{"disk_serial", Hex(record.data(), std::min<size_t>(record.size(), 20))},
          {"battery_string", FieldText(record, 20, 40)},
          {"system_string", FieldText(record, 60, 40)}};
}

// "MSysCfg", the stored "SysCfg" it was compared with, and what decided "OptVar".
json SystemConfig(const ReportInputs& in, const Window& w) {
  json out = json::object();
  const auto measured = WrittenIn(in, w, u"MSysCfg");
  // An empty object tells the reader that this signal wrote no measured record.
  if (!measured) return out;
  out["msyscfg"] = RecordFields(*measured);
  const auto stored = StoredVariable(in, u"SysCfg", gSysCfgGuid);
  // The stored record is brought to exactly 100 bytes, zero-filled or cut, so that its fields can
  // be compared at fixed offsets. When nothing is stored, the report says "none" although the
  // comparison uses zeros.
  std::vector<uint8_t> base(100, 0);
  if (stored) std::copy_n(stored->begin(), std::min<size_t>(stored->size(), 100), base.begin());
  out["syscfg"] = stored ? RecordFields(base) : json("none");
  json equal = {
      {"disk_serial", std::equal(measured->begin(), measured->begin() + 20, base.begin())},
      {"battery_string",
       std::equal(measured->begin() + 20, measured->begin() + 60, base.begin() + 20)},
      {"system_string", FieldText(*measured, 60, 40) == FieldText(base, 60, 40)}};
  out["equal"] = equal;
  const auto optvar = WrittenIn(in, w, u"OptVar");
  // False means that the variable was not written in this signal; a write shows its bytes in hex.
  out["optvar_written"] = optvar ? json(Hex(optvar->data(), optvar->size())) : json(false);
  return out;
}

json ReadyToBootSection(const ReportInputs& in) {
  json signals = json::array();
  for (const Window& w : SignalWindows(in)) {
    json item = {{"detections", Detections(in, w)},
                 {"ec_writes", EcWrites(in, w)},
                 {"chipset_pairs", ChipsetPairs(in, w)},
                 {"system_config", SystemConfig(in, w)}};
    signals.push_back(std::move(item));
  }
  // Read once, when the report is built, so the presence bits and the marker show the state after
  // all the signals and not that of each one.
  const std::vector<uint8_t> cmos = in.board.CmosBytes();
  // Four flags share byte 0xC0, from bit 0 up: 0x0A means Bluetooth and WiMAX. The auxiliary USB
  // flag is bit 0 of its own byte.
  json presence = {{"wlan", (cmos[0xC0] >> 0) & 1},
                   {"bluetooth", (cmos[0xC0] >> 1) & 1},
                   {"combo_bluetooth", (cmos[0xC0] >> 2) & 1},
                   {"wimax", (cmos[0xC0] >> 3) & 1},
                   {"aux_usb", cmos[0xD8] & 1}};
  // Assembled low byte first, so 01 00 00 80 gives 0x80000001. The cast keeps that top bit out of
  // signed arithmetic.
  uint32_t marker = cmos[0x79] | (cmos[0x7A] << 8) | (cmos[0x7B] << 16) |
                    (static_cast<uint32_t>(cmos[0x7C]) << 24);
  json out = {
      {"signals", signals}, {"cmos_presence", presence}, {"cmos_marker", HexByte(marker, 8)}};
  // The key is left out when the variable does not exist, which differs from an empty value.
  if (const auto optvar = StoredVariable(in, u"OptVar", gOptVarGuid)) {
    out["optvar"] = Hex(optvar->data(), optvar->size());
  }
  return out;
}

// The SPD check as the SMBus saw it.
json SpdSection(const ReportInputs& in) {
  const auto& transfers = in.firmware.smbus().transfers();
  // A braced list of pairs that start with a string becomes a JSON object, here with one key.
  json out = {{"reads", transfers.size()}};
  if (transfers.empty()) {
    out["outcome"] = "not run (no SMBus host controller)";
    return out;
  }
  // The last transfer shows how far the check came. A read of byte 63 that succeeded and was
  // followed by a halt means a wrong checksum; the same read without a halt ends in "checksum
  // right".
  const SmbusTransfer& last = transfers.back();
  std::string outcome;
  if (in.halted && last.command == 63 && last.status == EFI_SUCCESS) {
    outcome = "checksum wrong: boot halted";
  } else if (last.status != EFI_SUCCESS) {
    outcome = "abandoned: read of byte " + std::to_string(last.command) + " failed";
  } else if (last.command == 2) {
    outcome = "not tested (memory type " + std::to_string(last.value) + ")";
  } else {
    outcome = "checksum right";
  }
  out["outcome"] = outcome;
  // Reported apart from the outcome, so the type is also there when a later read failed.
  if (transfers.front().command == 2 && transfers.front().status == EFI_SUCCESS) {
    out["memory_type"] = transfers.front().value;
  }
  return out;
}

json HaltSection(const ReportInputs& in) {
  json out = {{"ec_6a", HexByte(in.board.ec().ram()[0x6A])}};
  // A boot that halts before anything was traced has just the EC byte in this section.
  if (!in.trace.records().empty()) {
    const TraceRecord& last = in.trace.records().back();
    out["moment"] = last.moment;
    out["in"] = last.kind == TraceRecord::kHook
                    ? last.list + " #" + std::to_string(last.index) + " " + last.name
                    : last.name;
  }
  return out;
}

}  // namespace

// The first three keys are set on each call, replacing earlier values, while "halt" appears just
// for a halted boot; readers can test for that key.
void AddBootTaskSections(const ReportInputs& in, nlohmann::json& report) {
  report["nvs"] = NvsSection(in);
  report["ready_to_boot"] = ReadyToBootSection(in);
  report["spd"] = SpdSection(in);
  if (in.halted) report["halt"] = HaltSection(in);
}

}  // namespace sim
