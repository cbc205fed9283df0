// What the driver left in the machine and the firmware besides variables, SMBIOS and ACPI: CMOS,
// the legacy identification area, the battery and its record, the straps, the ready-to-boot
// work, the S3 script and software SMIs, PCI accesses and the pool; with -v the events and ports.
#include "report/json_out.h"
#include "report/text_sections.h"

namespace sim {
namespace {

const char* YesNo(bool value) {
  return value ? "yes" : "no";
}

void WriteLegacyArea(const BootRecord& r, const TextOptions& options, TextOut& out) {
  const LegacyAreaRecord& a = r.legacy_area;
  Heading(out, "Legacy identification area (0xFFFC0)");
  out << "  \"" << AsPrintable{a.top.data(), a.top.size()} << "\"\n";
  // SIZE_MAX lifts the line limit, so with -v the dump runs to the last byte; lines that repeat
  // the one before still fold into a "*".
  if (options.verbose) WriteHexDump(out, a.top, SIZE_MAX, "      ");
  out << "  locked: identification area " << YesNo(a.id_area_locked) << ", E segment "
      << YesNo(a.e_segment_locked) << ", F segment " << YesNo(a.f_segment_locked) << "; "
      << AsPlural{a.refused_write_count, "write", "writes"} << " refused\n";
}

// Two separate sources: the battery model first, then the fields decoded from VarBatInfo. The
// VarBatInfo line is written whether or not a battery is present.
void WriteBattery(const BootRecord& r, TextOut& out) {
  const BatteryModel& b = r.battery;
  const BatteryVariable& v = r.battery_record;
  Heading(out, "Battery");
  if (b.present) {
    out << "  " << InQuotes{b.manufacturer} << ' ' << InQuotes{b.device_name} << ' '
        << InQuotes{b.chemistry} << ", serial " << InHex(b.serial_number, 4) << ", made "
        << InHex(b.manufacture_date, 4) << "; "
        << AsPlural{b.requests.size(), "request", "requests"} << " to the EC\n";
  } else {
    out << "  no battery\n";
  }
  // `rebuilt` matters only when the variable is stored; `decoded` is a test of its own, and
  // without it the line stops after the state.
  out << "  VarBatInfo " << (v.stored ? (v.rebuilt ? "rebuilt" : "kept as stored") : "not stored");
  if (v.decoded) {
    out << ": " << InQuotes{v.manufacturer} << ' ' << InQuotes{v.device_name} << ' '
        << InQuotes{v.chemistry} << ", " << v.design_capacity_mah << " mAh, " << v.design_voltage_mv
        << " mV, serial " << InHex(v.serial_number, 4) << ' ' << InQuotes{v.serial_date_text};
  }
  out << '\n';
}

void WriteReadyToBoot(const BootRecord& r, TextOut& out) {
  const ReadyToBootRecord& rtb = r.ready_to_boot;
  out << kHeadingStart << "Ready-to-boot (" << AsPlural{rtb.signals.size(), "signal", "signals"}
      << ')' << kHeadingEnd;
  for (size_t i = 0; i < rtb.signals.size(); ++i) {
    const ReadyToBootSignal& s = rtb.signals[i];
    const Detections& d = s.detections;
    out << "  " << i + 1 << ": WLAN " << d.wlan << ", Bluetooth " << d.bluetooth << ", combo "
        << d.combo_bluetooth << ", WiMAX " << d.wimax << ", auxiliary USB " << d.aux_usb << "; "
        << AsPlural{s.ec_writes.size(), "EC write", "EC writes"} << ", "
        << AsPlural{s.chipset_pairs.size(), "chipset write", "chipset writes"};
    if (s.system_config) {
      out << "; MSysCfg " << (s.system_config->syscfg ? "compared with SysCfg" : "with no SysCfg")
          << ", OptVar " << (s.system_config->optvar_written ? "written" : "kept");
    }
    out << '\n';
  }
  // int{...} because TextOut deletes its operators for bool and byte types, and a presence flag
  // should read as a number.
  out << "  CMOS presence bits: WLAN " << int{rtb.presence_wlan} << ", Bluetooth "
      << int{rtb.presence_bluetooth} << ", combo " << int{rtb.presence_combo_bluetooth}
      << ", WiMAX " << int{rtb.presence_wimax} << ", auxiliary USB " << int{rtb.presence_aux_usb}
      << "; marker " << InHex(rtb.cmos_marker, 8) << '\n';
}

// Opens a section that WritePool finishes: the heading already names the pool and WritePool writes
// none of its own, so nothing may come between the two calls.
void WriteFirmwareLists(const BootRecord& r, const TextOptions& options, TextOut& out) {
  Heading(out, "S3 resume script, software SMIs, PCI, pool");
  for (const ScriptEntry& e : r.s3_script) {
    out << "  S3 " << e.source << ": ";
    if (e.opcode == 0) {
      out << "io-write";
    } else {
      out << "opcode " << e.opcode;
    }
    // The data bytes appear in the order they lie, not as a number: 34 12 reads 3412.
    out << ' ' << InHex(e.address, 2) << " = " << InHexBytes{e.data.data(), e.data.size()} << " (";
    // The plain widths run from 0 to 3 and shift 8 into bits: width 2 gives 8 << 2 = 32. Beyond
    // them the shift would name sizes that do not exist, so a question mark stands instead.
    if (e.width <= EfiBootScriptWidthUint64) {
      out << (8u << e.width) << " bits";
    } else {
      out << "width ?";
    }
    out << ")\n";
  }
  for (const ScriptEntry& e : r.s3_script_refused) {
    out << "  S3 " << e.source << " REFUSED: opcode " << e.opcode << ' ' << InHex(e.address, 2)
        << ": " << StatusText(e.status) << '\n';
  }
  // Refused entries count too: this line appears only when both lists are empty.
  if (r.s3_script.empty() && r.s3_script_refused.empty()) out << "  no S3 script entry\n";
  for (const SwSmi& s : r.sw_smi) {
    out << "  software SMI " << InHex(s.value) << " at " << AsDuration{s.time_ns} << '\n';
  }
  // The count is written either way; the hint appears only if there are accesses to list and -v is
  // off.
  out << "  " << AsPlural{r.pci.size(), "PCI configuration access", "PCI configuration accesses"}
      << " through 0xCF8/0xCFC" << (r.pci.empty() || options.verbose ? "" : " (-v lists them)")
      << '\n';
  // Whatever is added below this return shows only with -v.
  if (!options.verbose) return;
  for (const PciAccess& a : r.pci) {
    // The address is laid out as port 0xCF8 takes it: bus in bits 23-16, device in 15-11, function
    // in 10-8. 0x8000FB00 gives bus 0, device 31, function 3, written 0:31.3 in decimal. The width
    // counts bytes, so a 4-byte value gets 8 digits.
    out << "      " << (a.write ? "write " : "read  ") << (a.address >> 16 & 0xFF) << ':'
        << (a.address >> 11 & 0x1F) << '.' << (a.address >> 8 & 0x7) << ' '
        << InHex(a.register_offset) << " = " << InHex(a.value, a.width * 2) << '\n';
  }
}

void WritePool(const BootRecord& r, TextOut& out) {
  for (const PoolRecord& b : r.pool_kept) {
    out << "  kept for the OS: " << b.type << ' ' << AsPlural{b.size, "byte", "bytes"} << " at "
        << InHex(b.address, 8) << " by " << b.owner << '\n';
  }
  for (const PoolRecord& b : r.leaks) {
    out << "  LEFT ALLOCATED: " << b.type << ' ' << AsPlural{b.size, "byte", "bytes"} << " at "
        << InHex(b.address, 8) << " by " << b.owner << '\n';
  }
  for (const BadFreeRecord& f : r.bad_frees) {
    out << "  BAD FREE of " << InHex(f.address, 8) << " by " << f.by << '\n';
  }
  // Memory kept for the OS does not count as left over, so this line can follow "kept for the OS"
  // lines; a bad free alone is enough to suppress it.
  if (r.leaks.empty() && r.bad_frees.empty()) out << "  nothing left allocated\n";
}

void WriteEventsAndPorts(const BootRecord& r, TextOut& out) {
  Heading(out, "Events");
  for (const EventRecord& e : r.events) {
    // A missing name and an empty one both show as "-". The view lets the two arms share a type
    // without copying the name.
    out << "  type " << InHex(e.type, 3) << " TPL " << e.tpl << " notify "
        << (e.notify && !e.notify->empty() ? std::string_view(*e.notify) : "-");
    if (e.group) out << " group " << AsGuid{*e.group};
    out << ": signalled " << e.signalled << ", ran " << e.dispatched << (e.closed ? ", closed" : "")
        << '\n';
  }
  out << kHeadingStart << "Port I/O (" << AsCount{r.port_io.accesses} << " accesses)"
      << kHeadingEnd;
  for (const PortCount& p : r.port_io.ports) {
    out << "  port " << InHex(p.port, 4) << ": " << AsCount{p.reads} << " reads, "
        << AsCount{p.writes} << " writes\n";
  }
}

}  // namespace

void WriteMachine(const BootRecord& r, const TextOptions& options, TextOut& out) {
  out << kHeadingStart << "CMOS (" << AsPlural{r.cmos.size(), "byte", "bytes"}
      << " changed), straps, SPD" << kHeadingEnd;
  for (const CmosChange& c : r.cmos) {
    out << "  CMOS " << InHex(c.index) << ": " << InHex(c.before) << " -> " << InHex(c.after)
        << '\n';
  }
  const StrapRecord& s = r.straps;
  // Three fields cut from one value: levels 0x0D (binary 01101) give bit 0 = 1, bits 2-1 = 2 and
  // bits 4-3 = 1. Higher bits show only in the hex.
  out << "  levels " << InHex(s.levels) << ": bit 0 " << (s.levels & 1) << ", bits 2-1 "
      << (s.levels >> 1 & 3) << ", bits 4-3 " << (s.levels >> 3 & 3) << "; board subsystem ID "
      << InHex(s.board_subsystem_id, 8) << '\n';
  out << "  SPD check: " << r.spd.outcome << " ("
      << AsPlural{r.spd.reads, "SMBus read", "SMBus reads"} << ")\n";
  WriteLegacyArea(r, options, out);
  WriteBattery(r, out);
  WriteReadyToBoot(r, out);
  WriteFirmwareLists(r, options, out);
  WritePool(r, out);
  if (options.verbose) WriteEventsAndPorts(r, out);
}

}  // namespace sim
