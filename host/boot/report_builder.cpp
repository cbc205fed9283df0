#include "boot/report_builder.h"

#include <cstdio>

#include "boot/acpi_report.h"
#include "firmware/firmware.h"
#include "boot/identity_report.h"
#include "hw/board_straps.h"
#include "lib/print.h"
#include "machine/machine.h"

namespace sim {

using nlohmann::json;

std::string Hex(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

std::string HexByte(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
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
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += static_cast<char>(b);
    } else {
      text += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
    }
  }
  return text;
}

namespace {

json HooksSection(const ReportInputs& in) {
  json hooks = json::array();
  for (const TraceRecord& r : in.trace.records()) {
    json item = {{"kind", r.kind == TraceRecord::kHook ? "hook" : "callback"},
                 {"moment", r.moment},
                 {"name", r.name},
                 {"tpl", r.tpl}};
    if (r.kind == TraceRecord::kHook) {
      item["list"] = r.list;
      item["index"] = r.index;
    }
    hooks.push_back(std::move(item));
  }
  return hooks;
}

json CmosSection(const ReportInputs& in) {
  json changed = json::array();
  const std::vector<uint8_t> after = in.board.CmosBytes();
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
  json ports = json::array();
  for (const PortCount& p : trace.Summary()) {
    ports.push_back({{"port", HexByte(p.port, 4)}, {"reads", p.reads}, {"writes", p.writes}});
  }
  return {{"accesses", trace.total()}, {"ports", ports}, {"records_dropped", trace.dropped()}};
}

// PCI configuration cycles through 0xCF8/0xCFC, paired from the port trace.
json PciSection(const ReportInputs& in) {
  json accesses = json::array();
  uint32_t address = 0;
  for (const PortAccess& a : in.board.port_trace().records()) {
    if (a.port == 0xCF8 && a.write && a.width == 4) {
      address = a.value;
    } else if (a.port >= 0xCFC && a.port <= 0xCFF && (address & 0x80000000u)) {
      accesses.push_back({{"address", HexByte(address, 8)},
                          {"bus", (address >> 16) & 0xFF},
                          {"device", (address >> 11) & 0x1F},
                          {"function", (address >> 8) & 0x7},
                          {"register", HexByte((address & 0xFC) + (a.port - 0xCFC))},
                          {"access", a.write ? "write" : "read"},
                          {"value", HexByte(a.value, a.width * 2)}});
    }
  }
  return accesses;
}

json SwSmiSection(const ReportInputs& in) {
  json smis = json::array();
  for (const SwSmi& s : in.board.sw_smis()) {
    smis.push_back({{"value", HexByte(s.value)}, {"time_us", s.time_ns / 1000}});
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
  json transactions = json::array();
  for (const EcTransaction& t : ec.Transactions()) {
    json item = {{"kind", EcKindName(t.kind)}, {"command", HexByte(t.command)},
                 {"polls", t.status_polls},    {"attempt", t.attempt},
                 {"completed", t.completed},   {"time_us", t.time_ns / 1000}};
    if (t.has_offset) item["offset"] = HexByte(t.offset);
    if (t.has_value) item["value"] = HexByte(t.value);
    transactions.push_back(std::move(item));
  }
  return {{"present", ec.present()},
          {"command_port", HexByte(in.board.ec_command_port(), 2)},
          {"data_port", HexByte(in.board.ec_data_port(), 2)},
          {"ram", Hex(ec.ram().data(), ec.ram().size())},
          {"transaction_count", ec.transaction_count()},
          {"transactions", transactions}};
}

json BatterySection(const ReportInputs& in) {
  const SmartBattery& battery = in.board.ec().battery();
  const profile::Battery& model = battery.profile();
  json requests = json::array();
  for (const BatteryRequest& r : battery.Requests()) {
    requests.push_back({{"request", HexByte(r.request)},
                        {"count", r.count},
                        {"polls", r.polls},
                        {"completed", r.completed}});
  }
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
