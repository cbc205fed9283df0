/*
 * Prints the JSON report of a boot as readable text on a stream. WriteTextReport takes the
 * sections in a fixed order and passes the report to a writer for each, which reads it and changes
 * nothing in it. Str and Member look keys up and fall back when one is missing, so a list read
 * through them can be absent without an error. Where a writer uses operator[] instead, the key
 * must exist, because nlohmann cannot add a missing key to a const object.
 */
#include "boot/text_report.h"

#include <cstdio>
#include <iomanip>
#include <string>

namespace sim {
namespace {

using nlohmann::json;

// A missing key and a null both give the fallback. Strings come without quotes and other values as
// JSON text, so a caller can print numbers and flags without knowing their type.
std::string Str(const json& j, const char* key, const char* fallback = "") {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    return fallback;
  }
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// j[key] if it is there, else `fallback`; a reference, so that reading a section copies nothing.
const json& Member(const json& j, const char* key, const json& fallback) {
  auto it = j.find(key);
  return it != j.end() ? *it : fallback;
}
// Member returns a reference, so its fallback must outlive the use of the result. These constants
// live for the whole program, where a temporary array would be gone after the statement.
const json kNoItems = json::array();
const json kNoMembers = json::object();

void Heading(std::ostream& out, const std::string& title) {
  out << "\n== " << title << " ==\n";
}

void WriteHooks(const json& report, std::ostream& out) {
  Heading(out, "Driver activity (in order)");
  // The moment is printed when it changes, so neighbouring records of one moment share a heading;
  // a moment that comes back later gets a new one.
  std::string moment;
  for (const json& r : Member(report, "hooks", kNoItems)) {
    if (Str(r, "moment") != moment) {
      moment = Str(r, "moment");
      out << "  [" << moment << "]\n";
    }
    if (Str(r, "kind") == "hook") {
      out << "      " << Str(r, "list") << " #" << Str(r, "index") << "  " << Str(r, "name")
          << "\n";
    } else {
      out << "    " << Str(r, "name") << "  (TPL " << Str(r, "tpl") << ")\n";
    }
  }
}

void WriteEvents(const json& report, std::ostream& out) {
  Heading(out, "Events");
  for (const json& e : Member(report, "events", kNoItems)) {
    out << "  type " << Str(e, "type") << " TPL " << Str(e, "tpl") << " notify "
        << Str(e, "notify", "-");
    // A missing, null or empty group gives an empty string here, and the word is left out.
    if (!Str(e, "group").empty()) out << " group " << Str(e, "group");
    out << "  signalled " << Str(e, "signalled") << ", ran " << Str(e, "dispatched")
        << (e.value("closed", false) ? ", closed" : "") << "\n";
  }
}

void WriteVariables(const json& report, std::ostream& out) {
  Heading(out, "Variables written");
  for (const json& v : Member(report, "variables", kNoItems)) {
    // setw pads just the next item, the name, and does not cut a longer one; left stays set on the
    // stream afterwards.
    out << "  " << std::left << std::setw(20) << Str(v, "name") << " " << Str(v, "guid") << " attr "
        << Str(v, "attributes") << " size " << Str(v, "size") << " -> " << Str(v, "status")
        << "\n      " << Str(v, "data") << "\n";
  }
}

void WriteSimpleList(const json& report, const char* key, const char* title, std::ostream& out) {
  Heading(out, title);
  // A missing key gives the empty list, so it prints "(none)" just like a section without entries.
  const json& items = Member(report, key, kNoItems);
  if (items.empty()) {
    out << "  (none)\n";
  }
  for (const json& item : items) {
    out << "  ";
    bool first = true;
    // The members are printed in the object's own key order, with no list of expected keys. An
    // item with index 0x40, before 0x01 and after 0x05 becomes "after 0x05, before 0x01, index
    // 0x40", since nlohmann sorts the keys.
    for (auto it = item.begin(); it != item.end(); ++it) {
      out << (first ? "" : ", ") << it.key() << " "
          << (it->is_string() ? it->get<std::string>() : it->dump());
      first = false;
    }
    out << "\n";
  }
}

void WriteSmbios(const json& report, std::ostream& out) {
  Heading(out, "SMBIOS structures");
  for (const json& s : Member(report, "smbios", kNoItems)) {
    out << "  type " << Str(s, "type") << " handle " << Str(s, "handle") << "  "
        << Str(s, "formatted") << "\n";
    for (const json& text : Member(s, "strings", kNoItems)) {
      out << "      \"" << text.get<std::string>() << "\"\n";
    }
  }
}

// What the driver changed in SMBIOS, its battery record, and the legacy identification area.
void WriteIdentity(const json& report, std::ostream& out) {
  Heading(out, "SMBIOS updates the driver made");
  for (const json& u : Member(report, "smbios_updates", kNoItems)) {
    // The value is dumped as JSON, so a string keeps its quotes and can be told from a number.
    out << "  type " << Str(u, "type") << " target " << Str(u, "target") << " "
        << Str(u, "mode_name") << " " << u["value"].dump() << ": " << Str(u, "result");
    if (u["position"].is_number()) out << " (position " << u["position"].dump() << ")";
    out << "\n";
  }
  Heading(out, "SMBIOS fields the driver changed");
  for (const json& s : Member(report, "smbios_changes", kNoItems)) {
    out << "  type " << Str(s, "type") << " handle " << Str(s, "handle") << "\n";
    for (const json& c : Member(s, "changes", kNoItems)) {
      out << "      " << Str(c, "field") << ": " << c["before"].dump() << " -> "
          << c["after"].dump() << "\n";
    }
  }
  // This heading and the next appear only when the report has the section, unlike the two above,
  // which are printed even with nothing under them.
  if (report.contains("battery_record")) {
    Heading(out, "Battery record (VarBatInfo)");
    out << "  " << report["battery_record"].dump() << "\n";
  }
  if (report.contains("legacy_area")) {
    const json& area = report["legacy_area"];
    Heading(out, "Legacy identification area (0xFFFC0)");
    out << "  " << Str(area, "top_hex") << "\n  \"" << Str(area, "top_text") << "\"\n";
    out << "  E segment locked " << Str(area, "e_segment_locked") << ", F segment locked "
        << Str(area, "f_segment_locked") << ", refused writes " << Str(area, "refused_write_count")
        << "\n";
  }
}

void WritePortSummary(const json& report, std::ostream& out) {
  Heading(out, "Port I/O");
  const json& io = Member(report, "port_io", kNoMembers);
  out << "  " << Str(io, "accesses", "0") << " accesses\n";
  for (const json& p : Member(io, "ports", kNoItems)) {
    out << "  port " << Str(p, "port") << ": " << Str(p, "reads") << " reads, " << Str(p, "writes")
        << " writes\n";
  }
}

std::string Micro(const json& j, const char* key) {
  auto it = j.find(key);
  // A missing value, or one that is not an unsigned number, counts as 0. 1234567 ns gives
  // "1234.567" with four spaces in front, since the field is 12 wide.
  const uint64_t ns = it != j.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%12.3f", static_cast<double>(ns) / 1000.0);
  return text;
}

// Simulated firmware time (the driver's delays, polls and transactions) and host time of each
// callback and hook; a hook's time is part of its callback's.
void WriteTiming(const json& report, std::ostream& out) {
  Heading(out, "Time per callback and hook");
  const json& timing = Member(report, "timing", kNoMembers);
  out << "    simulated us       host us\n";
  std::string moment;
  for (const json& c : Member(timing, "calls", kNoItems)) {
    if (Str(c, "moment") != moment) {
      moment = Str(c, "moment");
      out << "  [" << moment << "]\n";
    }
    // The time columns come first and stay aligned; two spaces per level of depth then indent the
    // name, so depth 1 moves it by two.
    out << "  " << Micro(c, "sim_ns") << "  " << Micro(c, "host_ns") << "  "
        << std::string(2 * static_cast<size_t>(c.value("depth", 0)), ' ');
    if (Str(c, "kind") == "hook") {
      out << Str(c, "list") << " #" << Str(c, "index") << "  " << Str(c, "name");
    } else {
      out << Str(c, "name") << "  (TPL " << Str(c, "tpl") << ")";
    }
    // A call without the flag counts as returned; an explicit false adds the note.
    out << (c.value("returned", true) ? "" : "  (never returned)") << "\n";
  }
  out << "  " << Micro(timing, "sim_ns") << "  " << Micro(timing, "host_ns")
      << "  the whole boot\n";
}

}  // namespace

// The ACPI customisation in a few lines: where the NVS area is, what the DSDT's region now says,
// the digest and each FACS signature.
void WriteAcpi(const json& report, std::ostream& out) {
  // Without ACPI data not even the heading is printed. Past this point the parts are read with
  // operator[], so a section that exists must carry gnvs_ptr, dsdt, digest, facs and nvs_area,
  // though some of them may be null.
  if (!report.contains("acpi")) return;
  const json& acpi = report["acpi"];
  Heading(out, "ACPI");
  out << "  GNVS_PTR "
      << (acpi["gnvs_ptr"].is_string() ? acpi["gnvs_ptr"].get<std::string>()
                                       : std::string("not written"))
      << "\n";
  const json& dsdt = acpi["dsdt"];
  // A null DSDT leaves these lines out. If it is an object, its address and checksums must be
  // strings and sums_to_zero a boolean, or get throws.
  if (dsdt.is_object()) {
    out << "  DSDT at " << dsdt["address"].get<std::string>() << ", checksum "
        << dsdt["checksum_before"].get<std::string>() << " -> "
        << dsdt["checksum_after"].get<std::string>()
        << (dsdt["sums_to_zero"].get<bool>() ? " (sums to zero)" : " (WRONG SUM)") << "\n";
    if (dsdt["region"].is_object())
      out << "  EXBU " << dsdt["region"].dump() << "\n";
    else
      out << "  no EXBU OperationRegion in the DSDT\n";
  }
  out << "  digest of " << acpi["digest"]["length"] << " bytes, CRC-32 "
      << acpi["digest"]["crc32"].get<std::string>() << "\n";
  // The bounds are streamed as JSON, like the length above; the item's name is converted to a
  // string, which takes off the quotes.
  for (const json& item : acpi["digest"]["items"]) {
    out << "    " << item["first"] << ".." << item["last"] << " " << item["item"].get<std::string>()
        << "\n";
  }
  for (const json& facs : acpi["facs"]) out << "  FACS " << facs.dump() << "\n";
  if (acpi["nvs_area"].is_object()) {
    for (const json& field : acpi["nvs_area"]["fields"]) out << "  NVS " << field.dump() << "\n";
  }
}

void WriteTextReport(const json& report, std::ostream& out) {
  out << "Machine " << Str(report, "machine") << " (" << Str(report, "profile") << "), boot "
      << Str(report, "boot") << "\n";
  out << "Entry point returned " << Str(report, "entry_status") << "\n";
  if (report.value("halted", false)) {
    out << "THE BOOT HALTED in the driver\n";
  }
  WriteHooks(report, out);
  WriteEvents(report, out);
  WriteVariables(report, out);
  WriteSimpleList(report, "cmos", "CMOS bytes changed", out);
  WriteSimpleList(report, "pci", "PCI configuration accesses", out);
  WriteSimpleList(report, "s3_script", "S3 resume script", out);
  WriteSimpleList(report, "sw_smi", "Software SMIs", out);
  // The check comes first because operator[] on the const report needs the key to exist.
  if (report.contains("ec")) {
    WriteSimpleList(report["ec"], "transactions", "EC transactions", out);
  }
  if (report.contains("battery")) {
    Heading(out, "Battery");
    out << "  " << report["battery"].dump() << "\n";
  }
  if (report.contains("straps")) {
    Heading(out, "Board straps");
    out << "  " << report["straps"].dump() << "\n";
  }
  WriteSmbios(report, out);
  WriteIdentity(report, out);
  WriteAcpi(report, out);
  WritePortSummary(report, out);
  WriteSimpleList(report, "pool_kept", "Pool kept for the operating system", out);
  WriteSimpleList(report, "leaks", "Pool left allocated", out);
  // Without this check, a report that has no timing would still get the heading and a line of
  // zeros for the whole boot.
  if (report.contains("timing")) WriteTiming(report, out);
  out << "\nSimulated firmware time spent in the driver: " << Str(report, "time_us") << " us\n";
}

}  // namespace sim
