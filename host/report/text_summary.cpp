/*
 * Turns a boot record into a short block of text: the outcome, the simulated time, counts of
 * changes, then the warnings. The writers run one after another on the same TextOut and read the
 * record without changing it. The three warning functions share one Warnings object, which counts
 * lines as they are begun and puts a heading before them at the end. That heading goes in at a
 * remembered offset, so the object has to be created after the last line above the warnings and
 * ended after the last warning.
 */
#include "report/text_summary.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/nvs_fields.h"
#include "decode/smbios_update_modes.h"
#include "machine/machine.h"
#include "report/json_out.h"
#include "report/text_format.h"

namespace sim {
namespace {

void WriteOutcome(const BootRecord& r, TextOut& out) {
  // Judged by the first call alone: it returned, or it belongs to a moment other than "entry",
  // which is taken to mean that the entry point is already over. A record with no calls reads as
  // "never returned".
  const bool entry_returned =
      !r.calls.empty() && (r.calls.front().returned || r.calls.front().moment != "entry");
  if (entry_returned) {
    out << "Entry point returned " << StatusText(r.entry_status);
  } else {
    out << "Entry point never returned";
  }
  if (r.halted) {
    out << "; the machine HALTED";
    // The halted flag and the halt details are tested apart, so a halt without details still gives
    // a complete sentence.
    if (r.halt && r.halt->in) out << " in " << *r.halt->in;
    if (r.halt && r.halt->moment) out << " (" << *r.halt->moment << ')';
  } else {
    out << (r.entry_status == 0 ? "; the boot ran to its end"
                                : "; the entry point FAILED, the boot went on without it");
  }
  out << '\n';
}

// Both sums add plain span lengths with no check for overlap: a delay that lies inside an EC
// transaction counts in both figures, so they need not add up to the firmware time.
void WriteTime(const BootRecord& r, TextOut& out) {
  uint64_t delays = 0, ec = 0;
  for (const DelaySpan& d : r.delays) delays += d.end_ns - d.start_ns;
  for (const EcTransaction& t : r.ec.transactions) ec += t.end_ns - t.time_ns;
  out << "Firmware time " << AsDuration{r.sim_ns} << " simulated: " << AsDuration{delays}
      << " in delays, " << AsDuration{ec} << " in EC transactions\n";
}

// Variable writes are counted whatever their status, so a failed one appears here and again in the
// warnings. EC writes count only once completed: three writes of which one timed out give "2 EC
// writes".
void WriteChanges(const BootRecord& r, TextOut& out) {
  size_t fields = 0, ec_writes = 0;
  for (const StructureChange& s : r.smbios_changes) fields += s.changes.size();
  for (const EcTransaction& t : r.ec.transactions) {
    ec_writes += t.kind == EcTransactionKind::kWrite && t.completed ? 1 : 0;
  }
  out << "Changed: " << AsPlural{r.variable_writes.size(), "variable write", "variable writes"}
      << ", " << AsPlural{fields, "SMBIOS field", "SMBIOS fields"} << ", "
      << AsPlural{r.cmos.size(), "CMOS byte", "CMOS bytes"} << ", "
      << AsPlural{ec_writes, "EC write", "EC writes"} << ", "
      << AsPlural{ChangedNvsFields(r), "NVS field", "NVS fields"} << '\n';
}

// Each thing that went wrong, one line each, under a line that counts them; written in place,
// the count put before the lines once they are all there.
class Warnings {
 public:
  // Remembers where the output stands now; End() inserts the heading at this offset, so text
  // written earlier stays above it.
  explicit Warnings(TextOut& out) : out_(out), start_(out.Size()) {}
  // Begins a warning's line; the caller ends it with '\n'.
  TextOut& Line() {
    // Counting happens here, so one call must stand for exactly one warning, however many pieces
    // the caller then appends.
    ++count_;
    return out_ << "  ! ";
  }
  void End() {
    if (count_ == 0) {
      out_ << "Warnings: none\n";
      return;
    }
    // The fixed parts take 13 characters, well within the 32, and the rest is for the number. The
    // calls nest from the inside out, each starting where the previous one stopped: a count of 3
    // gives "Warnings (3):" and a newline.
    char text[32 + kDecimalRoom];
    char* const end = PutText(PutDecimal(PutText(text, "Warnings ("), count_), "):\n");
    out_.Insert(start_, std::string_view(text, static_cast<size_t>(end - text)));
  }

 private:
  TextOut& out_;
  size_t start_;
  size_t count_ = 0;
};

// Where something happened, by hook: "RegisterSmbiosUpdate 3, ProgramEcSetupBit 1".
void WriteByHook(const BootRecord& r, const std::vector<uint64_t>& times, TextOut& out) {
  // The views do not copy the names, so the trace records must outlive this vector. The search is
  // linear, which keeps the order of first appearance.
  std::vector<std::pair<std::string_view, size_t>> count;  // in the order they first came
  for (uint64_t ns : times) {
    const TraceRecord* call = CallAt(r, ns);
    const std::string_view name =
        call != nullptr ? std::string_view(call->name) : std::string_view("outside the driver");
    auto it =
        std::find_if(count.begin(), count.end(), [&](const auto& c) { return c.first == name; });
    if (it == count.end()) {
      count.emplace_back(name, 1);
    } else {
      ++it->second;
    }
  }
  for (size_t i = 0; i < count.size(); ++i) {
    out << (i == 0 ? "" : ", ") << count[i].first << ' ' << count[i].second;
  }
}

// Finds the reads counted for the EC's command port, which is also where its status is read; 0
// when that port is not in the list.
uint64_t StatusReads(const BootRecord& r) {
  for (const PortCount& p : r.port_io.ports) {
    if (p.port == r.ec.command_port) return p.reads;
  }
  return 0;
}

// Sorts the transactions that went wrong into two groups. A fault is tested first, so an injected
// failure is not also reported as running out of polls.
void EcWarnings(const BootRecord& r, Warnings& warn) {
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
  // The comparison before the subtraction keeps the unsigned difference from wrapping. With 70,000
  // reads and 1,000 of them polls, 69,000 remain and the warning appears; with 5,000 polls, 65,000
  // remain and it does not. A single completed transaction also suppresses it.
  const uint64_t reads = StatusReads(r);
  const bool answered = std::any_of(r.ec.transactions.begin(), r.ec.transactions.end(),
                                    [](const EcTransaction& t) { return t.completed; });
  // Status reads outside any transaction are waits for the EC to take a command.
  if (!answered && reads > polled && reads - polled >= 65536) {
    warn.Line() << "The EC did not answer: " << AsCount{reads} << " status reads of port "
                << InHex(r.ec.command_port, 2) << " (" << AsDuration{reads * Machine::kIoCostNs}
                << ") and no transaction completed\n";
  }
  if (!timed_out.empty()) {
    TextOut& line = warn.Line() << AsPlural{timed_out.size(), "EC transaction", "EC transactions"}
                                << " ran out of polls: ";
    WriteByHook(r, timed_out, line);
    line << '\n';
  }
  if (!injected.empty()) {
    TextOut& line = warn.Line() << AsPlural{injected.size(), "EC transaction", "EC transactions"}
                                << " failed by an injected fault: ";
    WriteByHook(r, injected, line);
    line << '\n';
  }
}

void RefusalWarnings(const BootRecord& r, Warnings& warn) {
  size_t refused = 0;
  const VariableRecord* first = nullptr;
  for (const VariableRecord& v : r.variable_writes) {
    if (v.status == 0) continue;
    // The increment comes after the test, so the pointer is set at the first failure and kept. It
    // is therefore non-null whenever the count is above zero, which the message below relies on.
    if (refused++ == 0) first = &v;
  }
  if (refused > 0) {
    warn.Line() << AsPlural{refused, "variable write", "variable writes"}
                << " failed (first: " << first->name << ' ' << StatusText(first->status) << ")\n";
  }
  if (!r.s3_script_refused.empty()) {
    warn.Line() << AsPlural{r.s3_script_refused.size(), "S3 script entry", "S3 script entries"}
                << " refused\n";
  }
  size_t smbios = 0;
  for (const SmbiosUpdateCall& c : r.smbios_updates)
    smbios += c.result == decode::kSmbiosUpdateNotStored ? 1 : 0;
  if (smbios > 0) {
    warn.Line() << AsPlural{smbios, "SMBIOS update", "SMBIOS updates"}
                << " refused by the SMBIOS protocol\n";
  }
  // Refused region calls get a line each, because the call and its status differ; the other
  // refusals here are summed into one line per type.
  for (const LegacyRegionCallRecord& c : r.legacy_area.protocol_calls) {
    if (c.status != 0) {
      warn.Line() << "legacy region " << c.call << " refused: " << StatusText(c.status) << '\n';
    }
  }
  if (r.legacy_area.refused_write_count > 0) {
    warn.Line() << AsPlural{r.legacy_area.refused_write_count, "write", "writes"}
                << " to the locked F segment refused\n";
  }
  if (r.unsupported_calls > 0) {
    warn.Line() << AsPlural{r.unsupported_calls, "call", "calls"}
                << " of a service this firmware does not provide\n";
  }
}

void OtherWarnings(const BootRecord& r, Warnings& warn) {
  for (const FaultFired& f : r.faults_fired) {
    warn.Line() << "injected fault fired: " << f.kind << " call #" << f.call << '\n';
  }
  if (!r.leaks.empty()) {
    warn.Line() << AsPlural{r.leaks.size(), "pool block", "pool blocks"}
                << " left allocated (first: " << r.leaks[0].size << " bytes by " << r.leaks[0].owner
                << ")\n";
  }
  if (!r.bad_frees.empty()) {
    warn.Line() << AsPlural{r.bad_frees.size(), "bad free", "bad frees"} << " (first by "
                << r.bad_frees[0].by << ")\n";
  }
  // A halted boot never reached the moments that would have brought them.
  for (const ProtocolWait& w : r.protocol_waits) {
    if (!w.came && !r.halted) {
      warn.Line() << "waited for " << w.protocol << " (" << w.notify << "): it never came\n";
    }
  }
}

}  // namespace

size_t ChangedNvsFields(const BootRecord& r) {
  if (!r.acpi.nvs_area) return 0;
  size_t n = 0;
  for (const decode::NvsField& f : decode::NvsFields()) {
    const std::span<const uint8_t> bytes = decode::NvsFieldBytes(f, *r.acpi.nvs_area);
    // A field counts once however many of its bytes are set: 00 00 01 00 adds 1, and so does FF FF
    // FF FF. Without a recorded area the result is 0.
    n += std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }) ? 1 : 0;
  }
  return n;
}

void WriteSummary(const BootRecord& r, TextOut& out) {
  WriteOutcome(r, out);
  WriteTime(r, out);
  WriteChanges(r, out);
  // Created only now, so that its offset lies just after the line of changes.
  Warnings warn(out);
  EcWarnings(r, warn);
  OtherWarnings(r, warn);
  RefusalWarnings(r, warn);
  warn.End();
}

}  // namespace sim
