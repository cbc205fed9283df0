// The boot-time tasks and the SPD check: the NVS area, what each ready-to-boot signal did
// (detections, EC writes of the platform programming, chipset pairs, the hardware-identity
// comparison), the SPD check's outcome and, when the boot halted, where. Everything here is read
// from the simulated machine and firmware with the host's own layouts; nothing is taken from the
// driver.
#include <cstring>

#include "boot/record_builder.h"
#include "firmware/firmware.h"
#include "firmware/guid.h"
#include "machine/machine.h"
#include "platform/efi_guids.h"

namespace sim {
namespace {

// Times that bound the n-th ready-to-boot signal: from its start to the next one's (or the end).
struct Window {
  uint64_t begin;
  uint64_t end;
  // The range is half-open: a time equal to a signal's start belongs to that signal and not to the
  // one before, so consecutive windows never share an event.
  bool Holds(uint64_t t) const { return t >= begin && t < end; }
};

// Events before the first signal fall in no window, and a boot without signals gives an empty
// list.
std::vector<Window> SignalWindows(const RecordInputs& in) {
  const std::vector<uint64_t>& starts = in.firmware.ready_to_boot_times();
  std::vector<Window> windows;
  for (size_t i = 0; i < starts.size(); ++i) {
    // Starts of 100 and 250 give [100, 250) and [250, UINT64_MAX): the last signal has no
    // successor, so it collects what follows until the boot ends.
    windows.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : UINT64_MAX});
  }
  return windows;
}

// When the observed hook ran within the window.
std::optional<Window> HookWindow(const RecordInputs& in, const Window& signal, Observed hook) {
  // The hook is matched by its address in the loaded module, not by the name in the trace. The
  // first matching record that starts inside the signal wins.
  const void* function = in.module.observed().Address(hook);
  for (const TraceRecord& record : in.trace.records()) {
    if (record.kind == TraceRecord::kHook && record.function == function &&
        signal.Holds(record.sim_start_ns)) {
      // A hook can start and end at the same simulated time. Widening the end to start + 1 turns
      // 500..500 into [500, 501), which still holds events stamped 500; an empty window would hold
      // none.
      return Window{record.sim_start_ns, std::max(record.sim_end_ns, record.sim_start_ns + 1)};
    }
  }
  return std::nullopt;
}

size_t Searches(const RecordInputs& in, const Window& w, const EFI_GUID& guid) {
  size_t n = 0;
  for (const HandleSearch& s : in.firmware.handle_searches()) {
    n += SameGuid(s.guid, guid) && w.Holds(s.time_ns) ? 1 : 0;
  }
  return n;
}

// Reads of the WLAN bridge (bus 0, device 3, function 1) through the configuration window.
size_t WlanBridgeReads(const RecordInputs& in, const Window& w) {
  size_t n = 0;
  // This is 0xE0019000: 0x8000 bytes of configuration space per device and 0x1000 per function.
  // The loop therefore counts addresses from 0xE0019000 up to, not including, 0xE001A000.
  const uint64_t bridge = 0xE0000000 + 3 * 0x8000 + 1 * 0x1000;
  for (const MemoryAccess& a : in.board.pci_window_reads().records()) {
    n += a.address >= bridge && a.address < bridge + 0x1000 && w.Holds(a.time_ns) ? 1 : 0;
  }
  return n;
}

// The latest matching write in the window wins. An empty optional means that no write took place,
// which differs from a write of zero bytes; callers rely on that to tell what the signal did.
// Names alone are compared.
std::optional<std::vector<uint8_t>> WrittenIn(const RecordInputs& in, const Window& w,
                                              const std::u16string& name) {
  std::optional<std::vector<uint8_t>> last;
  for (const VariableWrite& v : in.firmware.variable_writes()) {
    if (v.name == name && w.Holds(v.time_ns)) last = v.data;
  }
  return last;
}

// Four bytes are two little-endian 16-bit ids: 86 80 89 00 becomes 0x8086 and 0x0089, joined by a
// colon. Other sizes are shown as plain hex rather than rejected.
std::string UsbIdText(const std::vector<uint8_t>& id) {
  if (id.size() != 4) return Hex(id.data(), id.size());
  return HexByte(id[0] | (id[1] << 8), 4) + ":" + HexByte(id[2] | (id[3] << 8), 4);
}

// Which module kinds "OEMDeviceStatus" asked for, and how each was answered in this signal.
Detections Detect(const RecordInputs& in, const Window& w) {
  const auto requests = StoredVariable(in, u"OEMDeviceStatus", gEfiGlobalVariableGuid);
  // Each module kind has its own request byte. A variable that is absent, too short for the byte
  // or longer than eight bytes asks for nothing.
  auto asked = [&](size_t byte) {
    return requests && requests->size() > byte && requests->size() <= 8 && (*requests)[byte] != 0;
  };
  Detections out;
  out.usb_searches = Searches(in, w, gEfiUsbIoProtocolGuid);
  out.wlan_pci_reads = WlanBridgeReads(in, w);
  for (const auto& r : in.firmware.devices().descriptor_reads()) {
    out.descriptor_reads += w.Holds(r.time_ns) ? 1 : 0;
  }
  // The answer is inferred from traffic: a requested WLAN module counts as looked up on PCI if the
  // bridge was read at least once in this window, otherwise as answered from the cache.
  out.wlan = !asked(2) ? "not asked" : out.wlan_pci_reads > 0 ? "pci" : "cache";
  struct UsbKind {
    std::string Detections::*field;
    size_t byte;
    const char16_t* variable;
  };
  // The member pointers let one loop fill four result fields. The auxiliary USB kind has no id
  // variable, so it is judged by the USB handle searches instead.
  const UsbKind kinds[] = {{&Detections::bluetooth, 5, u"BTModuleID"},
                           {&Detections::combo_bluetooth, 6, u"ComboBTModuleID"},
                           {&Detections::wimax, 7, u"WiMAXModuleID"},
                           {&Detections::aux_usb, 3, nullptr}};
  for (const UsbKind& k : kinds) {
    std::string how = "not asked";
    if (asked(k.byte)) {
      const auto written = k.variable ? WrittenIn(in, w, k.variable) : std::nullopt;
      // The tests run from the strongest evidence to the weakest. An id written in this window
      // shows a search for that very kind, while the USB search count is shared by the kinds and
      // is used just where there is no variable.
      if (written) {
        how = "usb search: " + UsbIdText(*written);
      } else if (k.variable == nullptr && out.usb_searches > 0) {
        // Byte 5 is Bluetooth: with no id written, but WLAN requested and the bridge read, the
        // answer is put down to the table.
        how = "usb search";
      } else if (k.byte == 5 && asked(2) && out.wlan_pci_reads > 0) {
        how = "table";
      } else {
        how = "cache";
      }
    }
    out.*k.field = how;
  }
  return out;
}

// An empty result means the transaction is not worth listing, such as a read or a write without
// its offset or value; EcWrites drops those.
std::string EcOpText(const EcTransaction& t) {
  if (t.kind == EcTransactionKind::kWrite && t.has_offset && t.has_value) {
    return HexByte(t.offset) + "=" + HexByte(t.value);
  }
  if (t.kind == EcTransactionKind::kOther) return "command " + HexByte(t.command);
  return "";
}

// EC writes and commands of the platform programming, in order.
std::vector<std::string> EcWrites(const RecordInputs& in, const Window& signal) {
  std::vector<std::string> writes;
  const auto hook = HookWindow(in, signal, Observed::kProgramPlatformOnReadyToBoot);
  if (!hook) return writes;
  for (const EcTransaction& t : in.board.ec().Transactions()) {
    // Later attempts of a transaction are skipped, so a retried write is listed once.
    if (!hook->Holds(t.time_ns) || t.attempt > 1) continue;
    std::string text = EcOpText(t);
    if (!text.empty()) writes.push_back(std::move(text));
  }
  return writes;
}

std::vector<IndexedWrite> ChipsetPairs(const RecordInputs& in, const Window& w) {
  std::vector<IndexedWrite> pairs;
  for (const IndexedWrite& write : in.board.index_registers().writes().records()) {
    if (w.Holds(write.time_ns)) pairs.push_back(write);
  }
  return pairs;
}

// The text ends at the first zero byte, at the field's end or at the record's end, whichever comes
// first, so a short record needs no padding. Bytes outside printable ASCII become dots: 41 01 42
// 00 gives "A.B".
std::string FieldText(const std::vector<uint8_t>& record, size_t offset, size_t size) {
  std::string text;
  for (size_t i = offset; i < offset + size && i < record.size() && record[i] != 0; ++i) {
    text += record[i] >= 0x20 && record[i] < 0x7F ? static_cast<char>(record[i]) : '.';
  }
  return text;
}

// The record is 20 raw bytes of disk serial, then two 40-byte strings at offsets 20 and 60, 100
// bytes in total.
RecordFields Fields(const std::vector<uint8_t>& record) {
  return {Bytes(record.begin(), record.begin() + std::min<size_t>(record.size(), 20)),
          FieldText(record, 20, 40), FieldText(record, 60, 40)};
}

// "MSysCfg", the stored "SysCfg" it was compared with, and what decided "OptVar".
std::optional<SystemConfigRecord> SystemConfig(const RecordInputs& in, const Window& w) {
  const auto measured = WrittenIn(in, w, u"MSysCfg");
  // Without a write of the measured record in this window there was no comparison to report.
  if (!measured) return std::nullopt;
  SystemConfigRecord out;
  out.msyscfg = Fields(*measured);
  const auto stored = StoredVariable(in, u"SysCfg", gSysCfgGuid);
  // Both records are padded with zeros or cut to 100 bytes, so that the fixed ranges below stay
  // inside the buffers. With nothing stored, the comparison runs against zeros, but syscfg stays
  // unset to show that.
  std::vector<uint8_t> base(100, 0);
  if (stored) std::copy_n(stored->begin(), std::min<size_t>(stored->size(), 100), base.begin());
  if (stored) out.syscfg = Fields(base);
  std::vector<uint8_t> now(100, 0);
  std::copy_n(measured->begin(), std::min<size_t>(measured->size(), 100), now.begin());
  // The serial and the battery string are compared over their whole fields, bytes after a
  // terminator included. The system string is compared as displayed text, so what follows its
  // first zero byte does not matter.
  out.disk_serial_equal = std::equal(now.begin(), now.begin() + 20, base.begin());
  out.battery_string_equal = std::equal(now.begin() + 20, now.begin() + 60, base.begin() + 20);
  out.system_string_equal = FieldText(now, 60, 40) == FieldText(base, 60, 40);
  out.optvar_written = WrittenIn(in, w, u"OptVar");
  return out;
}

void RecordReadyToBoot(const RecordInputs& in, BootRecord& r) {
  ReadyToBootRecord& out = r.ready_to_boot;
  for (const Window& w : SignalWindows(in)) {
    out.signals.push_back(
        {Detect(in, w), EcWrites(in, w), ChipsetPairs(in, w), SystemConfig(in, w)});
  }
  // The CMOS image must already be in the record and reach at least offset 0xD8, since the
  // indexing is unchecked.
  const std::vector<uint8_t>& cmos = r.cmos_image;
  // The low four bits of 0xC0 are one flag each: 0x05 means WLAN and combo Bluetooth are present.
  out.presence_wlan = (cmos[0xC0] >> 0) & 1;
  out.presence_bluetooth = (cmos[0xC0] >> 1) & 1;
  out.presence_combo_bluetooth = (cmos[0xC0] >> 2) & 1;
  out.presence_wimax = (cmos[0xC0] >> 3) & 1;
  out.presence_aux_usb = cmos[0xD8] & 1;
  // Little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened to unsigned before the
  // shift, because 0x80 or more would reach the sign bit of an int.
  out.cmos_marker = cmos[0x79] | (cmos[0x7A] << 8) | (cmos[0x7B] << 16) |
                    (static_cast<uint32_t>(cmos[0x7C]) << 24);
  out.optvar = StoredVariable(in, u"OptVar", gOptVarGuid);
}

// The SPD check as the SMBus saw it.
void RecordSpd(const RecordInputs& in, BootRecord& r) {
  const auto& transfers = in.firmware.smbus().transfers();
  SpdRecord& out = r.spd;
  out.reads = transfers.size();
  if (transfers.empty()) {
    out.outcome = "not run (no SMBus host controller)";
    return;
  }
  // The outcome is deduced from where the transfers stopped, so the order of the tests matters.
  const SmbusTransfer& last = transfers.back();
  if (in.halted && last.command == 63 && last.status == EFI_SUCCESS) {
    out.outcome = "checksum wrong: boot halted";
  } else if (last.status != EFI_SUCCESS) {
    out.outcome = "abandoned: read of byte " + std::to_string(last.command) + " failed";
  } else if (last.command == 2) {
    out.outcome = "not tested (memory type " + std::to_string(last.value) + ")";
  } else {
    out.outcome = "checksum right";
  }
  // The type is kept whatever the outcome, provided that the first transfer read byte 2
  // successfully.
  if (transfers.front().command == 2 && transfers.front().status == EFI_SUCCESS) {
    out.memory_type = transfers.front().value;
  }
}

void RecordHalt(const RecordInputs& in, BootRecord& r) {
  HaltRecord out;
  out.ec_6a = in.board.ec().ram()[0x6A];
  // The last trace record tells where the boot stopped. A hook is shown with its list and
  // position, as in "list #3 name"; with an empty trace just the EC byte is filled.
  if (!in.trace.records().empty()) {
    const TraceRecord& last = in.trace.records().back();
    out.moment = last.moment;
    out.in = last.kind == TraceRecord::kHook
                 ? last.list + " #" + std::to_string(last.index) + " " + last.name
                 : last.name;
  }
  r.halt = std::move(out);
}

}  // namespace

// Runs after the ACPI results and the CMOS image have been put into the record, as it reads both.
// The NVS part needs a non-zero pointer and a captured area.
void RecordBootTasks(const RecordInputs& in, BootRecord& r) {
  if (r.acpi.gnvs_ptr && *r.acpi.gnvs_ptr != 0 && r.acpi.nvs_area) {
    r.nvs = NvsRecord{*r.acpi.gnvs_ptr, *r.acpi.nvs_area};
  }
  RecordReadyToBoot(in, r);
  RecordSpd(in, r);
  if (in.halted) RecordHalt(in, r);
}

}  // namespace sim
