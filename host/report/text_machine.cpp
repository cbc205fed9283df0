// What the driver left in the machine and the firmware besides variables, SMBIOS and ACPI: CMOS,
// the legacy identification area, the battery and its record, the straps, the ready-to-boot
// work, the S3 script and software SMIs, PCI accesses and the pool; with -v the events and ports.
#include "firmware/guid.h"
#include "report/json_out.h"
#include "report/text_sections.h"

namespace sim {
namespace {

std::string YesNo(bool value) {
  return value ? "yes" : "no";
}

void WriteLegacyArea(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  const LegacyAreaRecord& a = r.legacy_area;
  const std::string text = PrintableText(a.top);
  Heading(out, "Legacy identification area (0xFFFC0)");
  out << "  " << Quote(text) << "\n";
  if (options.verbose) {
    for (const std::string& line : HexDump(a.top, SIZE_MAX)) out << "      " << line << "\n";
  }
  out << "  locked: identification area " << YesNo(a.id_area_locked) << ", E segment "
      << YesNo(a.e_segment_locked) << ", F segment " << YesNo(a.f_segment_locked) << "; "
      << Plural(a.refused_write_count, "write", "writes") << " refused\n";
}

void WriteBattery(const BootRecord& r, std::ostream& out) {
  const BatteryModel& b = r.battery;
  const BatteryVariable& v = r.battery_record;
  Heading(out, "Battery");
  if (b.present) {
    out << "  " << Quote(b.manufacturer) << " " << Quote(b.device_name) << " " << Quote(b.chemistry)
        << ", serial " << HexByte(b.serial_number, 4) << ", made " << HexByte(b.manufacture_date, 4)
        << "; " << Plural(b.requests.size(), "request", "requests") << " to the EC\n";
  } else {
    out << "  no battery\n";
  }
  out << "  VarBatInfo " << (v.stored ? (v.rebuilt ? "rebuilt" : "kept as stored") : "not stored");
  if (v.decoded) {
    out << ": " << Quote(v.manufacturer) << " " << Quote(v.device_name) << " " << Quote(v.chemistry)
        << ", " << v.design_capacity_mah << " mAh, " << v.design_voltage_mv << " mV, serial "
        << HexByte(v.serial_number, 4) << " " << Quote(v.serial_date_text);
  }
  out << "\n";
}

void WriteReadyToBoot(const BootRecord& r, std::ostream& out) {
  const ReadyToBootRecord& rtb = r.ready_to_boot;
  Heading(out, "Ready-to-boot (" + Plural(rtb.signals.size(), "signal", "signals") + ")");
  for (size_t i = 0; i < rtb.signals.size(); ++i) {
    const ReadyToBootSignal& s = rtb.signals[i];
    const Detections& d = s.detections;
    out << "  " << i + 1 << ": WLAN " << d.wlan << ", Bluetooth " << d.bluetooth << ", combo "
        << d.combo_bluetooth << ", WiMAX " << d.wimax << ", auxiliary USB " << d.aux_usb << "; "
        << Plural(s.ec_writes.size(), "EC write", "EC writes") << ", "
        << Plural(s.chipset_pairs.size(), "chipset write", "chipset writes");
    if (s.system_config) {
      out << "; MSysCfg " << (s.system_config->syscfg ? "compared with SysCfg" : "with no SysCfg")
          << ", OptVar " << (s.system_config->optvar_written ? "written" : "kept");
    }
    out << "\n";
  }
  out << "  CMOS presence bits: WLAN " << int{rtb.presence_wlan} << ", Bluetooth "
      << int{rtb.presence_bluetooth} << ", combo " << int{rtb.presence_combo_bluetooth}
      << ", WiMAX " << int{rtb.presence_wimax} << ", auxiliary USB " << int{rtb.presence_aux_usb}
      << "; marker " << HexByte(rtb.cmos_marker, 8) << "\n";
}

void WriteFirmwareLists(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  Heading(out, "S3 resume script, software SMIs, PCI, pool");
  for (const ScriptEntry& e : r.s3_script) {
    out << "  S3 " << e.source << ": "
        << (e.opcode == 0 ? "io-write" : "opcode " + std::to_string(e.opcode)) << " "
        << HexByte(e.address, 2) << " = " << Hex(e.data) << " ("
        << (e.width <= EfiBootScriptWidthUint64 ? std::to_string(8u << e.width) + " bits"
                                                : "width ?")
        << ")\n";
  }
  for (const ScriptEntry& e : r.s3_script_refused) {
    out << "  S3 " << e.source << " REFUSED: opcode " << e.opcode << " " << HexByte(e.address, 2)
        << ": " << StatusText(e.status) << "\n";
  }
  if (r.s3_script.empty() && r.s3_script_refused.empty()) out << "  no S3 script entry\n";
  for (const SwSmi& s : r.sw_smi) {
    out << "  software SMI " << HexByte(s.value) << " at " << Duration(s.time_ns) << "\n";
  }
  out << "  " << Plural(r.pci.size(), "PCI configuration access", "PCI configuration accesses")
      << " through 0xCF8/0xCFC" << (r.pci.empty() || options.verbose ? "" : " (-v lists them)")
      << "\n";
  if (!options.verbose) return;
  for (const PciAccess& a : r.pci) {
    out << "      " << (a.write ? "write " : "read  ") << (a.address >> 16 & 0xFF) << ":"
        << (a.address >> 11 & 0x1F) << "." << (a.address >> 8 & 0x7) << " "
        << HexByte(a.register_offset) << " = " << HexByte(a.value, a.width * 2) << "\n";
  }
}

void WritePool(const BootRecord& r, std::ostream& out) {
  for (const PoolRecord& b : r.pool_kept) {
    out << "  kept for the OS: " << b.type << " " << Plural(b.size, "byte", "bytes") << " at "
        << HexByte(b.address, 8) << " by " << b.owner << "\n";
  }
  for (const PoolRecord& b : r.leaks) {
    out << "  LEFT ALLOCATED: " << b.type << " " << Plural(b.size, "byte", "bytes") << " at "
        << HexByte(b.address, 8) << " by " << b.owner << "\n";
  }
  for (const BadFreeRecord& f : r.bad_frees) {
    out << "  BAD FREE of " << HexByte(f.address, 8) << " by " << f.by << "\n";
  }
  if (r.leaks.empty() && r.bad_frees.empty()) out << "  nothing left allocated\n";
}

void WriteEventsAndPorts(const BootRecord& r, std::ostream& out) {
  Heading(out, "Events");
  for (const EventRecord& e : r.events) {
    out << "  type " << HexByte(e.type, 3) << " TPL " << e.tpl << " notify "
        << (e.notify && !e.notify->empty() ? *e.notify : "-")
        << (e.group ? " group " + GuidText(*e.group) : "") << ": signalled " << e.signalled
        << ", ran " << e.dispatched << (e.closed ? ", closed" : "") << "\n";
  }
  Heading(out, "Port I/O (" + Count(r.port_io.accesses) + " accesses)");
  for (const PortCount& p : r.port_io.ports) {
    out << "  port " << HexByte(p.port, 4) << ": " << Count(p.reads) << " reads, "
        << Count(p.writes) << " writes\n";
  }
}

}  // namespace

void WriteMachine(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  Heading(out, "CMOS (" + Plural(r.cmos.size(), "byte", "bytes") + " changed), straps, SPD");
  for (const CmosChange& c : r.cmos) {
    out << "  CMOS " << HexByte(c.index) << ": " << HexByte(c.before) << " -> " << HexByte(c.after)
        << "\n";
  }
  const StrapRecord& s = r.straps;
  out << "  levels " << HexByte(s.levels) << ": bit 0 " << (s.levels & 1) << ", bits 2-1 "
      << (s.levels >> 1 & 3) << ", bits 4-3 " << (s.levels >> 3 & 3) << "; board subsystem ID "
      << HexByte(s.board_subsystem_id, 8) << "\n";
  out << "  SPD check: " << r.spd.outcome << " ("
      << Plural(r.spd.reads, "SMBus read", "SMBus reads") << ")\n";
  WriteLegacyArea(r, options, out);
  WriteBattery(r, out);
  WriteReadyToBoot(r, out);
  WriteFirmwareLists(r, options, out);
  WritePool(r, out);
  if (options.verbose) WriteEventsAndPorts(r, out);
}

}  // namespace sim
