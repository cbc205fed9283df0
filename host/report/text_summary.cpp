#include "report/text_summary.h"

#include <algorithm>
#include <map>

#include "decode/nvs_fields.h"
#include "decode/smbios_update_modes.h"
#include "machine/machine.h"
#include "report/json_out.h"
#include "report/text_format.h"

namespace sim {
namespace {

std::string Outcome(const BootRecord& r) {
  const bool entry_returned =
      !r.calls.empty() && (r.calls.front().returned || r.calls.front().moment != "entry");
  std::string text = entry_returned ? "Entry point returned " + StatusText(r.entry_status)
                                    : std::string("Entry point never returned");
  if (r.halted) {
    text += "; the machine HALTED";
    if (r.halt && r.halt->in) text += " in " + *r.halt->in;
    if (r.halt && r.halt->moment) text += " (" + *r.halt->moment + ")";
    return text;
  }
  return text + (r.entry_status == 0 ? "; the boot ran to its end"
                                     : "; the entry point FAILED, the boot went on without it");
}

std::string Time(const BootRecord& r) {
  uint64_t delays = 0, ec = 0;
  for (const DelaySpan& d : r.delays) delays += d.end_ns - d.start_ns;
  for (const EcTransaction& t : r.ec.transactions) ec += t.end_ns - t.time_ns;
  return "Firmware time " + Duration(r.sim_ns) + " simulated: " + Duration(delays) +
         " in delays, " + Duration(ec) + " in EC transactions";
}

std::string Changes(const BootRecord& r) {
  size_t fields = 0, ec_writes = 0;
  for (const StructureChange& s : r.smbios_changes) fields += s.changes.size();
  for (const EcTransaction& t : r.ec.transactions) {
    ec_writes += t.kind == EcTransactionKind::kWrite && t.completed ? 1 : 0;
  }
  return "Changed: " + Plural(r.variable_writes.size(), "variable write", "variable writes") +
         ", " + Plural(fields, "SMBIOS field", "SMBIOS fields") + ", " +
         Plural(r.cmos.size(), "CMOS byte", "CMOS bytes") + ", " +
         Plural(ec_writes, "EC write", "EC writes") + ", " +
         Plural(ChangedNvsFields(r), "NVS field", "NVS fields");
}

// Where something happened, by hook: "RegisterSmbiosUpdate 3, ProgramEcSetupBit 1".
template <typename Times>
std::string ByHook(const BootRecord& r, const Times& times) {
  std::map<std::string, size_t> count;
  std::vector<std::string> order;
  for (uint64_t ns : times) {
    const TraceRecord* call = CallAt(r, ns);
    const std::string name = call != nullptr ? call->name : "outside the driver";
    if (count[name]++ == 0) order.push_back(name);
  }
  std::string text;
  for (const std::string& name : order) {
    text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count[name]);
  }
  return text;
}

uint64_t StatusReads(const BootRecord& r) {
  for (const PortCount& p : r.port_io.ports) {
    if (p.port == r.ec.command_port) return p.reads;
  }
  return 0;
}

void EcWarnings(const BootRecord& r, std::vector<std::string>& out) {
  std::vector<uint64_t> timed_out, injected;
  uint64_t polled = 0;
  for (const EcTransaction& t : r.ec.transactions) {
    polled += t.status_polls;
    if (t.fault) {
      injected.push_back(t.time_ns);
    } else if (!t.completed) {
      timed_out.push_back(t.time_ns);
    }
  }
  const uint64_t reads = StatusReads(r);
  const bool answered = std::any_of(r.ec.transactions.begin(), r.ec.transactions.end(),
                                    [](const EcTransaction& t) { return t.completed; });
  // Status reads outside any transaction are waits for the EC to take a command.
  if (!answered && reads > polled && reads - polled >= 65536) {
    out.push_back("The EC did not answer: " + Count(reads) + " status reads of port " +
                  HexByte(r.ec.command_port, 2) + " (" + Duration(reads * Machine::kIoCostNs) +
                  ") and no transaction completed");
  }
  if (!timed_out.empty()) {
    out.push_back(Plural(timed_out.size(), "EC transaction", "EC transactions") +
                  " ran out of polls: " + ByHook(r, timed_out));
  }
  if (!injected.empty()) {
    out.push_back(Plural(injected.size(), "EC transaction", "EC transactions") +
                  " failed by an injected fault: " + ByHook(r, injected));
  }
}

void RefusalWarnings(const BootRecord& r, std::vector<std::string>& out) {
  size_t refused = 0;
  std::string first;
  for (const VariableRecord& v : r.variable_writes) {
    if (v.status == 0) continue;
    if (refused++ == 0) first = v.name + " " + StatusText(v.status);
  }
  if (refused > 0) {
    out.push_back(Plural(refused, "variable write", "variable writes") +
                  " failed (first: " + first + ")");
  }
  if (!r.s3_script_refused.empty()) {
    out.push_back(Plural(r.s3_script_refused.size(), "S3 script entry", "S3 script entries") +
                  " refused");
  }
  size_t smbios = 0;
  for (const SmbiosUpdateCall& c : r.smbios_updates)
    smbios += c.result == decode::kSmbiosUpdateNotStored ? 1 : 0;
  if (smbios > 0) {
    out.push_back(Plural(smbios, "SMBIOS update", "SMBIOS updates") +
                  " refused by the SMBIOS protocol");
  }
  for (const LegacyRegionCallRecord& c : r.legacy_area.protocol_calls) {
    if (c.status != 0)
      out.push_back("legacy region " + c.call + " refused: " + StatusText(c.status));
  }
  if (r.legacy_area.refused_write_count > 0) {
    out.push_back(Plural(r.legacy_area.refused_write_count, "write", "writes") +
                  " to the locked F segment refused");
  }
  if (r.unsupported_calls > 0) {
    out.push_back(Plural(r.unsupported_calls, "call", "calls") +
                  " of a service this firmware does not provide");
  }
}

void OtherWarnings(const BootRecord& r, std::vector<std::string>& out) {
  for (const FaultFired& f : r.faults_fired) {
    out.push_back("injected fault fired: " + f.kind + " call #" + std::to_string(f.call));
  }
  if (!r.leaks.empty()) {
    out.push_back(Plural(r.leaks.size(), "pool block", "pool blocks") + " left allocated (first: " +
                  std::to_string(r.leaks[0].size) + " bytes by " + r.leaks[0].owner + ")");
  }
  if (!r.bad_frees.empty()) {
    out.push_back(Plural(r.bad_frees.size(), "bad free", "bad frees") + " (first by " +
                  r.bad_frees[0].by + ")");
  }
  // A halted boot never reached the moments that would have brought them.
  for (const ProtocolWait& w : r.protocol_waits) {
    if (!w.came && !r.halted) {
      out.push_back("waited for " + w.protocol + " (" + w.notify + "): it never came");
    }
  }
}

}  // namespace

size_t ChangedNvsFields(const BootRecord& r) {
  if (!r.acpi.nvs_area) return 0;
  size_t n = 0;
  for (const decode::NvsField& f : decode::NvsFields()) {
    const std::span<const uint8_t> bytes = decode::NvsFieldBytes(f, *r.acpi.nvs_area);
    n += std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }) ? 1 : 0;
  }
  return n;
}

BootSummary Summarize(const BootRecord& r) {
  BootSummary s{Outcome(r), Time(r), Changes(r), {}};
  EcWarnings(r, s.warnings);
  OtherWarnings(r, s.warnings);
  RefusalWarnings(r, s.warnings);
  return s;
}

}  // namespace sim
