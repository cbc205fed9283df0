#include "report/text_report.h"

#include <cstdio>
#include <iomanip>
#include <string>

#include "decode/smbios_update_modes.h"
#include "firmware/guid.h"
#include "report/nvs_fields.h"

namespace sim {
namespace {

void Heading(std::ostream& out, const std::string& title) {
  out << "\n== " << title << " ==\n";
}

// A text as a JSON string: quoted, with its quotes and control characters escaped.
std::string Quoted(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string QuotedOrNull(const std::optional<std::string>& text) {
  return text ? Quoted(*text) : "null";
}

std::string CallName(const TraceRecord& c) {
  return c.kind == TraceRecord::kHook ? c.list + " #" + std::to_string(c.index) + "  " + c.name
                                      : c.name + "  (TPL " + std::to_string(c.tpl) + ")";
}

void WriteHooks(const BootRecord& r, std::ostream& out) {
  Heading(out, "Driver activity (in order)");
  std::string moment;
  for (const TraceRecord& c : r.calls) {
    if (c.moment != moment) {
      moment = c.moment;
      out << "  [" << moment << "]\n";
    }
    out << (c.kind == TraceRecord::kHook ? "      " : "    ") << CallName(c) << "\n";
  }
}

void WriteEvents(const BootRecord& r, std::ostream& out) {
  Heading(out, "Events");
  for (const EventRecord& e : r.events) {
    out << "  type " << HexByte(e.type, 3) << " TPL " << e.tpl << " notify "
        << (e.notify && !e.notify->empty() ? *e.notify : "-");
    if (e.group) out << " group " << GuidText(*e.group);
    out << "  signalled " << e.signalled << ", ran " << e.dispatched << (e.closed ? ", closed" : "")
        << "\n";
  }
}

void WriteVariables(const BootRecord& r, std::ostream& out) {
  Heading(out, "Variables written");
  for (const VariableRecord& v : r.variable_writes) {
    out << "  " << std::left << std::setw(20) << v.name << std::right << " " << GuidText(v.guid)
        << " attr " << HexByte(v.attributes) << " size " << v.data.size() << " -> "
        << StatusText(v.status) << "\n      " << Hex(v.data) << "\n";
  }
}

// One line per item, its members as "key value" in the order of their keys.
template <typename Item, typename Line>
void WriteList(const std::vector<Item>& items, const char* title, Line line, std::ostream& out) {
  Heading(out, title);
  if (items.empty()) out << "  (none)\n";
  for (const Item& item : items) out << "  " << line(item) << "\n";
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

void WriteMachineLists(const BootRecord& r, std::ostream& out) {
  WriteList(
      r.cmos, "CMOS bytes changed",
      [](const CmosChange& c) {
        return "after " + HexByte(c.after) + ", before " + HexByte(c.before) + ", index " +
               HexByte(c.index);
      },
      out);
  WriteList(
      r.pci, "PCI configuration accesses",
      [](const PciAccess& a) {
        return std::string("access ") + (a.write ? "write" : "read") + ", address " +
               HexByte(a.address, 8) + ", bus " + std::to_string((a.address >> 16) & 0xFF) +
               ", device " + std::to_string((a.address >> 11) & 0x1F) + ", function " +
               std::to_string((a.address >> 8) & 0x7) + ", register " + HexByte(a.register_offset) +
               ", value " + HexByte(a.value, a.width * 2);
      },
      out);
  WriteList(
      r.s3_script, "S3 resume script",
      [](const ScriptEntry& e) {
        std::string text = "address " + HexByte(e.address, 2) + ", count " +
                           std::to_string(e.count) + ", data " + Hex(e.data) + ", opcode " +
                           std::to_string(e.opcode) + ", operation " +
                           (e.opcode == 0 ? "io-write" : "other") + ", source " + e.source +
                           ", status " + StatusText(e.status);
        return text + (e.width <= EfiBootScriptWidthUint64
                           ? ", width_bits " + std::to_string(8u << e.width)
                           : ", width " + std::to_string(e.width));
      },
      out);
  WriteList(
      r.sw_smi, "Software SMIs",
      [](const SwSmi& s) {
        return "time_us " + std::to_string(s.time_ns / 1000) + ", value " + HexByte(s.value);
      },
      out);
  WriteList(
      r.ec.transactions, "EC transactions",
      [](const EcTransaction& t) {
        const char* kind = t.kind == EcTransactionKind::kRead    ? "read"
                           : t.kind == EcTransactionKind::kWrite ? "write"
                                                                 : "command";
        std::string text = "attempt " + std::to_string(t.attempt) + ", command " +
                           HexByte(t.command) + ", completed " + Bool(t.completed) + ", kind " +
                           kind;
        if (t.has_offset) text += ", offset " + HexByte(t.offset);
        text += ", polls " + std::to_string(t.status_polls) + ", time_us " +
                std::to_string(t.time_ns / 1000);
        if (t.has_value) text += ", value " + HexByte(t.value);
        return text;
      },
      out);
  Heading(out, "Battery");
  out << "  " << CompactJson(BatteryJson, r) << "\n";
  Heading(out, "Board straps");
  out << "  " << CompactJson(StrapsJson, r) << "\n";
}

void WriteSmbios(const BootRecord& r, std::ostream& out) {
  Heading(out, "SMBIOS structures");
  for (const SmbiosStructure& s : r.smbios) {
    const size_t formatted = s.size() >= 4 ? s[1] : 0;
    out << "  type " << (s.empty() ? 0 : s[0]) << " handle "
        << (s.size() >= 4 ? HexByte(s[2] | (s[3] << 8), 4) : "") << "  "
        << Hex(s.data(), std::min(formatted, s.size())) << "\n";
    for (const std::string& text : SmbiosStrings(s)) out << "      \"" << text << "\"\n";
  }
}

std::string UpdateValue(const SmbiosUpdateCall& c) {
  if (!c.has_value) return "null";
  return Quoted(decode::IsSmbiosTextMode(c.mode) ? ReportText(c.value) : Hex(c.value));
}

// What the driver changed in SMBIOS, its battery record, and the legacy identification area.
void WriteIdentity(const BootRecord& r, std::ostream& out) {
  Heading(out, "SMBIOS updates the driver made");
  for (const SmbiosUpdateCall& u : r.smbios_updates) {
    out << "  type " << int{u.type} << " target " << HexByte(u.target) << " "
        << decode::SmbiosUpdateModeName(u.mode) << " " << UpdateValue(u) << ": "
        << decode::SmbiosUpdateResultName(u.result);
    if (u.found) out << " (position " << u.position << ")";
    out << "\n";
  }
  Heading(out, "SMBIOS fields the driver changed");
  for (const StructureChange& s : r.smbios_changes) {
    out << "  type " << int{s.type} << " handle " << HexByte(s.handle, 4) << "\n";
    for (const FieldChange& c : s.changes) {
      out << "      " << c.field << ": " << QuotedOrNull(c.before) << " -> "
          << QuotedOrNull(c.after) << "\n";
    }
  }
  Heading(out, "Battery record (VarBatInfo)");
  out << "  " << CompactJson(BatteryRecordJson, r) << "\n";
  const LegacyAreaRecord& area = r.legacy_area;
  std::string text;
  for (uint8_t b : area.top) text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  Heading(out, "Legacy identification area (0xFFFC0)");
  out << "  " << Hex(area.top) << "\n  \"" << text << "\"\n";
  out << "  E segment locked " << Bool(area.e_segment_locked) << ", F segment locked "
      << Bool(area.f_segment_locked) << ", refused writes " << area.refused_write_count << "\n";
}

// The ACPI customisation in a few lines: where the NVS area is, what the DSDT's region now says,
// the digest and each FACS signature.
void WriteAcpi(const BootRecord& r, std::ostream& out) {
  Heading(out, "ACPI");
  const AcpiRecord& acpi = r.acpi;
  out << "  GNVS_PTR " << (acpi.gnvs_ptr ? HexByte(*acpi.gnvs_ptr, 8) : "not written") << "\n";
  if (acpi.dsdt && acpi.dsdt->after.size() >= 10) {
    const Bytes& after = acpi.dsdt->after;
    uint8_t sum = 0;
    for (uint8_t b : after) sum = static_cast<uint8_t>(sum + b);
    out << "  DSDT at " << HexByte(acpi.dsdt->address, 8) << ", checksum "
        << HexByte(acpi.dsdt->before[9]) << " -> " << HexByte(after[9])
        << (sum == 0 ? " (sums to zero)" : " (WRONG SUM)") << "\n";
    const std::string region = CompactJson(DsdtRegionJson, r);
    if (region != "null") {
      out << "  EXBU " << region << "\n";
    } else {
      out << "  no EXBU OperationRegion in the DSDT\n";
    }
  }
  if (acpi.digest) {
    size_t length = 0;
    for (const DigestItem& item : *acpi.digest) length += item.bytes.size();
    out << "  digest of " << length << " bytes, CRC-32 " << DigestCrcText(*acpi.digest) << "\n";
    size_t position = 0;
    for (const DigestItem& item : *acpi.digest) {
      out << "    " << position << ".." << position + item.bytes.size() - 1 << " " << item.name
          << "\n";
      position += item.bytes.size();
    }
  } else {
    out << "  no configuration digest (the hardware-signature update did not run)\n";
  }
  for (const FacsRecord& f : acpi.facs) {
    out << "  FACS {\"added\":\""
        << HexByte(static_cast<uint32_t>(f.signature_after - f.signature_before), 8)
        << "\",\"address\":\"" << HexByte(f.address, 8) << "\",\"hardware_signature_after\":\""
        << HexByte(f.signature_after, 8) << "\",\"hardware_signature_before\":\""
        << HexByte(f.signature_before, 8) << "\"}\n";
  }
  if (!acpi.gnvs_ptr || !acpi.nvs_area) return;
  for (const NvsFieldBytes& f : NonZeroNvsFields(*acpi.nvs_area)) {
    out << "  NVS {\"bytes\":\"" << Hex(f.bytes, f.width) << "\",\"field\":\"" << f.name
        << "\",\"offset\":\"" << HexByte(f.offset, 3) << "\"}\n";
  }
}

void WritePortSummary(const BootRecord& r, std::ostream& out) {
  Heading(out, "Port I/O");
  out << "  " << r.port_io.accesses << " accesses\n";
  for (const PortCount& p : r.port_io.ports) {
    out << "  port " << HexByte(p.port, 4) << ": " << p.reads << " reads, " << p.writes
        << " writes\n";
  }
}

void WritePool(const std::vector<PoolRecord>& blocks, const char* title, std::ostream& out) {
  WriteList(
      blocks, title,
      [](const PoolRecord& b) {
        return "address " + HexByte(b.address, 8) + ", owner " + b.owner + ", size " +
               std::to_string(b.size) + ", type " + b.type;
      },
      out);
}

std::string Micro(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%12.3f", static_cast<double>(ns) / 1000.0);
  return text;
}

// Simulated firmware time (the driver's delays, polls and transactions) of each callback and
// hook, and with `host` the host time; a hook's time is part of its callback's.
void WriteTiming(const BootRecord& r, bool host, std::ostream& out) {
  Heading(out, "Time per callback and hook");
  out << "    simulated us" << (host ? "       host us" : "") << "\n";
  std::string moment;
  for (const TraceRecord& c : r.calls) {
    if (c.moment != moment) {
      moment = c.moment;
      out << "  [" << moment << "]\n";
    }
    out << "  " << Micro(c.sim_end_ns - c.sim_start_ns) << "  ";
    if (host) out << Micro(c.host_ns) << "  ";
    out << std::string(2 * static_cast<size_t>(std::max(c.depth, 0)), ' ');
    if (c.kind == TraceRecord::kHook) {
      out << c.list << " #" << c.index << "  " << c.name;
    } else {
      out << c.name << "  (TPL " << c.tpl << ")";
    }
    out << (c.returned ? "" : "  (never returned)") << "\n";
  }
  out << "  " << Micro(r.sim_ns) << "  ";
  if (host) out << Micro(r.host_ns) << "  ";
  out << "the whole boot\n";
}

}  // namespace

std::string CompactJson(SectionWriter write, const BootRecord& record) {
  rapidjson::StringBuffer buffer;
  JsonOut pretty(buffer);
  write(record, pretty);
  // Pretty text to compact: outside strings, line breaks with their indentation and the space
  // after each colon go.
  std::string text;
  bool in_string = false, escaped = false;
  const char* p = buffer.GetString();
  for (size_t i = 0; i < buffer.GetSize(); ++i) {
    const char c = p[i];
    if (in_string) {
      text += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '\n') {
      while (i + 1 < buffer.GetSize() && p[i + 1] == ' ') ++i;
      continue;
    }
    if (c == ' ' && !text.empty() && text.back() == ':') continue;
    if (c == '"') in_string = true;
    text += c;
  }
  return text;
}

void WriteTextReport(const BootRecord& r, std::ostream& out, const JsonOptions& options) {
  out << "Machine " << r.machine << " (" << r.profile << "), boot " << r.boot << "\n";
  out << "Entry point returned " << StatusText(r.entry_status) << "\n";
  if (r.halted) out << "THE BOOT HALTED in the driver\n";
  WriteHooks(r, out);
  WriteEvents(r, out);
  WriteVariables(r, out);
  WriteMachineLists(r, out);
  WriteSmbios(r, out);
  WriteIdentity(r, out);
  WriteAcpi(r, out);
  WritePortSummary(r, out);
  WritePool(r.pool_kept, "Pool kept for the operating system", out);
  WritePool(r.leaks, "Pool left allocated", out);
  WriteTiming(r, options.timing, out);
  out << "\nSimulated firmware time spent in the driver: " << r.sim_ns / 1000 << " us\n";
}

}  // namespace sim
