// The text report's account of what the driver did: the callbacks and hooks in order with their
// simulated time, and the EC traffic under the hook that made it.
#include <map>

#include "report/json_out.h"
#include "report/text_format.h"
#include "report/text_sections.h"

namespace sim {
namespace {

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One transaction as the short lists name it: "0xAB=0x1C", "read 0xA4", "command 0x84".
std::string ShortText(const EcTransaction& t) {
  if (t.kind == EcTransactionKind::kWrite && t.has_offset) {
    return HexByte(t.offset) + "=" + (t.has_value ? HexByte(t.value) : "?");
  }
  if (t.kind == EcTransactionKind::kRead && t.has_offset) return "read " + HexByte(t.offset);
  return "command " + HexByte(t.command);
}

// Items joined with ", ", a run of equal neighbours as one item with "x N", wrapped into lines.
std::vector<std::string> Wrapped(const std::vector<std::string>& items, const std::string& lead) {
  std::vector<std::string> runs;
  for (size_t i = 0; i < items.size();) {
    size_t n = 1;
    while (i + n < items.size() && items[i + n] == items[i]) ++n;
    runs.push_back(n > 1 ? items[i] + " x " + std::to_string(n) : items[i]);
    i += n;
  }
  std::vector<std::string> lines;
  std::string line = lead;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string piece = runs[i] + (i + 1 < runs.size() ? "," : "");
    if (line.size() + piece.size() + 1 > 100 && line.size() > lead.size()) {
      lines.push_back(line);
      line = std::string(lead.size(), ' ');
    }
    line += (line.back() == ' ' ? "" : " ") + piece;
  }
  if (line.size() > lead.size()) lines.push_back(line);
  return lines;
}

struct HookTraffic {
  const TraceRecord* call = nullptr;
  std::vector<const EcTransaction*> transactions;
};

std::vector<HookTraffic> TrafficByHook(const BootRecord& r) {
  std::vector<HookTraffic> groups;
  std::map<const TraceRecord*, size_t> index;
  for (const EcTransaction& t : r.ec.transactions) {
    const TraceRecord* call = CallAt(r, t.time_ns);
    auto [it, added] = index.emplace(call, groups.size());
    if (added) groups.push_back({call, {}});
    groups[it->second].transactions.push_back(&t);
  }
  return groups;
}

void WriteGroup(const HookTraffic& g, std::ostream& out) {
  size_t reads = 0, writes = 0, commands = 0, failed = 0;
  uint64_t ns = 0;
  std::vector<std::string> changed, failures;
  for (const EcTransaction* t : g.transactions) {
    reads += t->kind == EcTransactionKind::kRead;
    writes += t->kind == EcTransactionKind::kWrite;
    commands += t->kind == EcTransactionKind::kOther;
    ns += t->end_ns - t->time_ns;
    if (!t->completed) {
      ++failed;
      failures.push_back(ShortText(*t) + (t->fault ? " (injected fault)" : " (ran out of polls)"));
    } else if (t->kind != EcTransactionKind::kRead) {
      changed.push_back(ShortText(*t));
    }
  }
  out << "  " << (g.call != nullptr ? CallName(*g.call) : "outside the driver") << ": "
      << Plural(g.transactions.size(), "transaction", "transactions") << " ("
      << Plural(reads, "read", "reads") << ", " << Plural(writes, "write", "writes") << ", "
      << Plural(commands, "command", "commands")
      << (failed > 0 ? ", " + std::to_string(failed) + " FAILED" : "") << ") in " << Duration(ns)
      << "\n";
  for (const std::string& line : Wrapped(changed, "      wrote")) out << line << "\n";
  for (const std::string& line : Wrapped(failures, "      failed")) out << line << "\n";
}

// Every transaction in a fixed column order.
void WriteEveryTransaction(const BootRecord& r, std::ostream& out) {
  std::vector<std::vector<std::string>> rows{
      {"    time", "kind", "command", "offset", "value", "polls", "attempt", "result", "in"}};
  for (const EcTransaction& t : r.ec.transactions) {
    const TraceRecord* call = CallAt(r, t.time_ns);
    rows.push_back({"    " + Duration(t.time_ns), EcKindName(t.kind), HexByte(t.command),
                    t.has_offset ? HexByte(t.offset) : "-", t.has_value ? HexByte(t.value) : "-",
                    Count(t.status_polls), std::to_string(t.attempt),
                    t.completed ? "done" : (t.fault ? "injected fault" : "ran out of polls"),
                    call != nullptr ? call->name : "-"});
  }
  for (const std::string& line : Columns(rows)) out << line << "\n";
}

}  // namespace

void WriteActivity(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  Heading(out, "Driver activity (simulated time" +
                   std::string(options.timing ? ", host time" : "") + ")");
  std::vector<std::vector<std::string>> rows;
  std::string moment;
  for (const TraceRecord& c : r.calls) {
    if (c.moment != moment || rows.empty()) {
      moment = c.moment;
      rows.push_back({"  [" + moment + "]"});
    }
    std::vector<std::string> row{
        std::string(4 + 2 * static_cast<size_t>(std::max(c.depth, 0)), ' ') + CallName(c) +
            (c.returned ? "" : "  (never returned)"),
        RightAligned(Duration(c.sim_end_ns - c.sim_start_ns), 11)};
    if (options.timing) row.push_back(RightAligned(Duration(c.host_ns), 11));
    rows.push_back(std::move(row));
  }
  if (rows.empty()) out << "  (the driver never ran)\n";
  for (const std::string& line : Columns(rows)) out << line << "\n";
}

void WriteEcTraffic(const BootRecord& r, const TextOptions& options, std::ostream& out) {
  Heading(out, "EC (command port " + HexByte(r.ec.command_port) + ", data port " +
                   HexByte(r.ec.data_port) + (r.ec.present ? "" : ", no EC there") + ")");
  if (r.ec.transactions.empty()) {
    out << "  no transaction" << (r.ec.present ? "" : ": nothing answered on these ports") << "\n";
    return;
  }
  for (const HookTraffic& g : TrafficByHook(r)) WriteGroup(g, out);
  if (options.verbose) WriteEveryTransaction(r, out);
}

}  // namespace sim
