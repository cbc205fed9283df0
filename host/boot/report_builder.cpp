/*
 * Builds the JSON report of one boot from the firmware, the machine and the trace. BuildReport
 * collects everything in one JSON object: functions named Section return a value that it stores
 * under a key, while those named Add write their keys into the report themselves. The formatting
 * helpers at the top turn numbers, statuses and raw bytes into text and keep no state. Sections
 * read the board as it is when they are called, so the report must be built before the machine is
 * torn down.
 */
#include "boot/report_builder.h"

#include <algorithm>

#include "boot/acpi_report.h"
#include "firmware/firmware.h"
#include "boot/identity_report.h"
#include "boot/json_object.h"
#include "hw/board_straps.h"
#include "lib/print.h"
#include "machine/machine.h"

namespace sim {

using nlohmann::json;

// Each byte takes two digits without a prefix, high half first: 0x0A, 0xF3 gives "0AF3", and size
// 0 gives an empty string.
std::string Hex(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[data[i] >> 4];
    text[2 * i + 1] = kDigits[data[i] & 0x0F];
  }
  return text;
}

// "0x" and the value in upper-case hex, at least `digits` digits (printf's "0x%0*llX").
std::string HexByte(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr int kMaxDigits = 64;
  // At least one digit is kept, so 0 is not printed as a bare prefix. For 0x1A3, rest goes 0x1A,
  // 0x1, 0 and the width becomes 3; the default of two digits does not cut it.
  int width = 1;
  for (uint64_t rest = value >> 4; rest != 0; rest >>= 4) ++width;
  // The cap of 64 applies to the requested padding. A 64-bit value needs at most 16 digits, so the
  // width fits the buffer, and a zero or negative `digits` adds no padding.
  width = std::max(width, std::min(digits, kMaxDigits));
  char text[2 + kMaxDigits] = {'0', 'x'};
  // Digits are filled from the right; once the value has run out, the places left over get '0', so
  // 0x5 with two digits becomes "0x05".
  for (int i = width - 1; i >= 0; --i, value >>= 4) text[2 + i] = kDigits[value & 0x0F];
  // The length is passed because at full width the array has no room for a terminating zero.
  return std::string(text, 2 + static_cast<size_t>(width));
}

// The driver's own status names, so that the report and the driver's texts never differ.
std::string StatusText(EFI_STATUS status) {
  const CHAR8* name = StatusToString(status);
  return name != nullptr ? name : HexByte(status, 16);
}

std::string ReportText(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    // The backslash is escaped too, so that \xNN in the result stands for one byte: 'A', 0x5C,
    // 0x00 becomes A\x5C\x00.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += static_cast<char>(b);
    } else {
      text += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
    }
  }
  return text;
}

namespace {

// Hooks and callbacks share one list in trace order; only hooks carry a list and an index. The
// keys are added in alphabetical order, here and in the other sections built with JsonObject.
json HooksSection(const ReportInputs& in) {
  json hooks = JsonArray(in.trace.records().size());
  for (const TraceRecord& r : in.trace.records()) {
    JsonObject item;
    const bool hook = r.kind == TraceRecord::kHook;
    if (hook) item.Add("index", r.index);
    item.Add("kind", hook ? "hook" : "callback");
    if (hook) item.Add("list", r.list);
    item.Add("moment", r.moment).Add("name", r.name).Add("tpl", r.tpl);
    hooks.push_back(item.Take());
  }
  return hooks;
}

json CmosSection(const ReportInputs& in) {
  json changed = json::array();
  const std::vector<uint8_t> after = in.board.CmosBytes();
  // The comparison stops at the end of the shorter image, so an empty cmos_before gives an empty
  // list.
  for (size_t i = 0; i < after.size() && i < in.cmos_before.size(); ++i) {
    // The clock registers move with time; only the RAM proper is compared.
    bool clock = i <= 0x0D || i == 0x32;
    if (!clock && after[i] != in.cmos_before[i]) {
      changed.push_back({{"index", HexByte(i)},
                         {"before", HexByte(in.cmos_before[i])},
                         {"after", HexByte(after[i])}});
    }
  }
  return changed;
}

json PortSection(const ReportInputs& in) {
  const PortTrace& trace = in.board.port_trace();
  const std::vector<PortCount> summary = trace.Summary();
  json ports = JsonArray(summary.size());
  for (const PortCount& p : summary) {
    ports.push_back(JsonObject()
                        .Add("port", HexByte(p.port, 4))
                        .Add("reads", p.reads)
                        .Add("writes", p.writes)
                        .Take());
  }
  return JsonObject()
      .Add("accesses", trace.total())
      .Add("ports", std::move(ports))
      .Add("records_dropped", trace.dropped())
      .Take();
}

// PCI configuration cycles through 0xCF8/0xCFC, paired from the port trace.
json PciSection(const ReportInputs& in) {
  json accesses = json::array();
  // Carries the last address write over to the data accesses that follow. It starts at 0, whose
  // clear bit 31 keeps out data accesses made before an address was written.
  uint32_t address = 0;
  for (const PortAccess& a : in.board.port_trace().records()) {
    if (a.port == 0xCF8 && a.write && a.width == 4) {
      address = a.value;
    } else if (a.port >= 0xCFC && a.port <= 0xCFF && (address & 0x80000000u)) {
      // The address is split into its fields: 0x8000FB40 is bus 0, device 31, function 3, and a
      // one-byte access through port 0xCFD is register 0x40 + 1 = 0x41. The value gets two digits
      // per byte of access width, so its leading zeros show the width.
      accesses.push_back(JsonObject()
                             .Add("access", a.write ? "write" : "read")
                             .Add("address", HexByte(address, 8))
                             .Add("bus", (address >> 16) & 0xFF)
                             .Add("device", (address >> 11) & 0x1F)
                             .Add("function", (address >> 8) & 0x7)
                             .Add("register", HexByte((address & 0xFC) + (a.port - 0xCFC)))
                             .Add("value", HexByte(a.value, a.width * 2))
                             .Take());
    }
  }
  return accesses;
}

json SwSmiSection(const ReportInputs& in) {
  json smis = json::array();
  for (const SwSmi& s : in.board.sw_smis()) {
    // The division drops the rest, so 1999 ns is shown as 1 microsecond.
    smis.push_back(
        JsonObject().Add("time_us", s.time_ns / 1000).Add("value", HexByte(s.value)).Take());
  }
  return smis;
}

const char* EcKindName(EcTransactionKind kind) {
  switch (kind) {
    case EcTransactionKind::kRead:
      return "read";
    case EcTransactionKind::kWrite:
      return "write";
    default:
      return "command";
  }
}

json EcSection(const ReportInputs& in) {
  const EmbeddedController& ec = in.board.ec();
  const std::vector<EcTransaction> log = ec.Transactions();
  json transactions = JsonArray(log.size());
  for (const EcTransaction& t : log) {
    JsonObject item;
    item.Add("attempt", t.attempt)
        .Add("command", HexByte(t.command))
        .Add("completed", t.completed)
        .Add("kind", EcKindName(t.kind));
    // An absent offset or value leaves its key out, so a reader can tell it from a real 0.
    if (t.has_offset) item.Add("offset", HexByte(t.offset));
    item.Add("polls", t.status_polls).Add("time_us", t.time_ns / 1000);
    if (t.has_value) item.Add("value", HexByte(t.value));
    transactions.push_back(item.Take());
  }
  return JsonObject()
      .Add("command_port", HexByte(in.board.ec_command_port(), 2))
      .Add("data_port", HexByte(in.board.ec_data_port(), 2))
      .Add("present", ec.present())
      .Add("ram", Hex(ec.ram().data(), ec.ram().size()))
      .Add("transaction_count", ec.transaction_count())
      .Add("transactions", std::move(transactions))
      .Take();
}

json BatterySection(const ReportInputs& in) {
  const SmartBattery& battery = in.board.ec().battery();
  const profile::Battery& model = battery.profile();
  json requests = json::array();
  for (const BatteryRequest& r : battery.Requests()) {
    requests.push_back(JsonObject()
                           .Add("completed", r.completed)
                           .Add("count", r.count)
                           .Add("polls", r.polls)
                           .Add("request", HexByte(r.request))
                           .Take());
  }
  // Each inner pair starts with a string, so nlohmann reads the braces as an object, not as an
  // array of arrays.
  return {{"present", model.present},
          {"serial_number", model.serial_number},
          {"manufacture_date", HexByte(model.manufacture_date, 4)},
          {"manufacturer", model.manufacturer_name},
          {"device_name", model.device_name},
          {"chemistry", model.device_chemistry},
          {"requests", requests}};
}

// The pin levels and what the driver's own strap decoding makes of them.
json StrapSection(const ReportInputs& in) {
  // The raw bits come from this reading, the decoded values from the driver's functions, which are
  // not given it. Levels 0x0E give bit0 0, bits1_2 3 and bits3_4 1.
  uint8_t levels = in.board.straps().Levels();
  return {{"value", HexByte(levels)},
          {"bit0", levels & 1},
          {"bits1_2", (levels >> 1) & 3},
          {"bits3_4", (levels >> 3) & 3},
          {"decoded",
           {{"bit0_clear", IsBoardStrapBit0Clear() != 0},
            {"bit1_not_bit2", IsBoardStrapBit1NotBit2() != 0},
            {"bit2_not_bit1", IsBoardStrapBit2NotBit1() != 0},
            {"bit1_equal_bit2", IsBoardStrapBit1EqualBit2() != 0},
            {"bit3_set", IsBoardStrapBit3Set() != 0},
            {"bit4_set", IsBoardStrapBit4Set() != 0},
            {"board_subsystem_id", HexByte(GetBoardSubsystemId(), 8)}}}};
}

}  // namespace

// The order of the statements does not set the order of the output, since nlohmann::json keeps
// object keys sorted. A key assigned twice keeps the later value, so a new section needs a name of
// its own.
json BuildReport(const ReportInputs& in) {
  json report;
  report["machine"] = in.machine.name;
  report["profile"] = in.machine.source;
  report["boot"] = in.boot_number;
  report["entry_status"] = StatusText(in.entry_status);
  report["halted"] = in.halted;
  report["hooks"] = HooksSection(in);
  AddFirmwareSections(in, report);
  report["cmos"] = CmosSection(in);
  report["pci"] = PciSection(in);
  report["sw_smi"] = SwSmiSection(in);
  report["port_io"] = PortSection(in);
  report["ec"] = EcSection(in);
  report["battery"] = BatterySection(in);
  report["straps"] = StrapSection(in);
  AddIdentitySections(in, report);
  report["acpi"] = AcpiSection(in);
  AddBootTaskSections(in, report);
  report["time_us"] = in.spent_ns / 1000;
  report["timing"] = TimingSection(in);
  return report;
}

}  // namespace sim
