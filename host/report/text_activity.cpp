// The text report's account of what the driver did: the callbacks and hooks in order with their
// simulated time, and the EC traffic under the hook that made it.
#include <algorithm>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "report/json_out.h"
#include "report/text_format.h"
#include "report/text_sections.h"

namespace sim {
namespace {

// A duration right-aligned in `width` columns.
void WriteRightAligned(TextOut& out, uint64_t ns, size_t width) {
  char text[kDurationRoom];
  const auto size = static_cast<size_t>(PutDuration(text, ns) - text);
  if (size < width) out << Spaces{width - size};
  out << std::string_view(text, size);
}

// One transaction as the short lists name it ("0xAB=0x1C", "read 0xA4", "command 0x84"), and
// why it failed when it did. Every part of it is a byte or a fixed word, so it fits its buffer.
class ShortText {
 public:
  explicit ShortText(const EcTransaction& t, std::string_view reason = {}) {
    char* at = text_;
    if (t.kind == EcTransactionKind::kWrite && t.has_offset) {
      at = PutHexNumber(at, t.offset);
      *at++ = '=';
      at = t.has_value ? PutHexNumber(at, t.value) : PutText(at, "?");
    } else if (t.kind == EcTransactionKind::kRead && t.has_offset) {
      at = PutHexNumber(PutText(at, "read "), t.offset);
    } else {
      at = PutHexNumber(PutText(at, "command "), t.command);
    }
    size_ = static_cast<size_t>(PutText(at, reason) - text_);
  }
  std::string_view View() const { return {text_, size_}; }

 private:
  char text_[48];  // "command 0xFF (ran out of polls)" is the longest
  size_t size_;
};

// Items joined with ", ", a run of equal neighbours as one item with "x N", wrapped into lines of
// at most 100 columns after a lead word (a line holds at least one item), each line ending with a
// newline. No item, no line.
class WrappedList {
 public:
  WrappedList(TextOut& out, std::string_view lead) : out_(out), lead_(lead) {}
  WrappedList(const WrappedList&) = delete;
  WrappedList& operator=(const WrappedList&) = delete;
  void Add(const ShortText& item) {
    if (run_ > 0 && item.View() == pending_.View()) {
      ++run_;
      return;
    }
    if (run_ > 0) WriteRun(false);
    pending_ = item;
    run_ = 1;
  }
  void End() {
    if (run_ == 0) return;
    WriteRun(true);
    out_ << '\n';
  }

 private:
  void WriteRun(bool last) {
    char count[kDecimalRoom];
    const auto count_size = static_cast<size_t>(PutDecimal(count, run_) - count);
    const size_t size = pending_.View().size() + (run_ > 1 ? 3 + count_size : 0) + (last ? 0 : 1);
    if (line_ == 0) {
      out_ << lead_;
      line_ = lead_.size();
      at_space_ = !lead_.empty() && lead_.back() == ' ';
    } else if (line_ + size + 1 > 100 && line_ > lead_.size()) {
      out_ << '\n' << Spaces{lead_.size()};
      line_ = lead_.size();
      at_space_ = true;
    }
    if (!at_space_) {
      out_ << ' ';
      ++line_;
    }
    out_ << pending_.View();
    if (run_ > 1) out_ << " x " << std::string_view(count, count_size);
    if (!last) out_ << ',';
    line_ += size;
    at_space_ = false;
  }

  TextOut& out_;
  std::string_view lead_;
  ShortText pending_{EcTransaction{}};
  size_t run_ = 0;         // how many times pending_ came in a row (0: none yet)
  size_t line_ = 0;        // columns of the line being written (0: none begun)
  bool at_space_ = false;  // the line ends in a space (a continuation line's indent)
};

// Each transaction with the call it happened in; the transactions of a call together, the calls
// in the order of their first transaction and each call's transactions in time order.
struct PlacedTransaction {
  size_t group = 0;
  const TraceRecord* call = nullptr;
  const EcTransaction* transaction = nullptr;
};

std::vector<PlacedTransaction> TrafficByHook(const BootRecord& r) {
  const std::vector<EcTransaction>& transactions = r.ec.transactions;
  // Each transaction's group, the groups numbered in the order of their first transaction.
  std::vector<const TraceRecord*> groups;  // each group's call
  std::vector<size_t> group_of;
  group_of.reserve(transactions.size());
  CallsAt calls(r);
  for (const EcTransaction& t : transactions) {
    const TraceRecord* call = calls.At(t.time_ns);
    const auto group =
        static_cast<size_t>(std::find(groups.begin(), groups.end(), call) - groups.begin());
    if (group == groups.size()) groups.push_back(call);
    group_of.push_back(group);
  }
  // Then placed group after group, each in the order it came (a counting sort).
  std::vector<size_t> next(groups.size(), 0);  // where the group's next transaction goes
  for (size_t g : group_of) ++next[g];
  for (size_t g = 0, start = 0; g < next.size(); ++g) start += std::exchange(next[g], start);
  std::vector<PlacedTransaction> placed(transactions.size());
  for (size_t i = 0; i < transactions.size(); ++i) {
    const size_t g = group_of[i];
    placed[next[g]++] = {g, groups[g], &transactions[i]};
  }
  return placed;
}

void WriteGroup(const TraceRecord* call, std::span<const PlacedTransaction> group, TextOut& out) {
  size_t reads = 0, writes = 0, commands = 0, failed = 0;
  uint64_t ns = 0;
  for (const PlacedTransaction& p : group) {
    const EcTransaction& t = *p.transaction;
    reads += t.kind == EcTransactionKind::kRead;
    writes += t.kind == EcTransactionKind::kWrite;
    commands += t.kind == EcTransactionKind::kOther;
    ns += t.end_ns - t.time_ns;
    failed += t.completed ? 0 : 1;
  }
  out << "  ";
  if (call != nullptr) {
    out << AsCallName{*call};
  } else {
    out << "outside the driver";
  }
  out << ": " << AsPlural{group.size(), "transaction", "transactions"} << " ("
      << AsPlural{reads, "read", "reads"} << ", " << AsPlural{writes, "write", "writes"} << ", "
      << AsPlural{commands, "command", "commands"};
  if (failed > 0) out << ", " << failed << " FAILED";
  out << ") in " << AsDuration{ns} << '\n';
  WrappedList changed(out, "      wrote");
  for (const PlacedTransaction& p : group) {
    if (p.transaction->completed && p.transaction->kind != EcTransactionKind::kRead) {
      changed.Add(ShortText(*p.transaction));
    }
  }
  changed.End();
  WrappedList failures(out, "      failed");
  for (const PlacedTransaction& p : group) {
    if (p.transaction->completed) continue;
    failures.Add(ShortText(*p.transaction,
                           p.transaction->fault ? " (injected fault)" : " (ran out of polls)"));
  }
  failures.End();
}

void WriteHexOrDash(TextOut& out, bool present, uint8_t value) {
  if (present) {
    out << InHex(value);
  } else {
    out << '-';
  }
}

// Every transaction in a fixed column order.
void WriteEveryTransaction(const BootRecord& r, TextOut& out) {
  TextColumns table(out);
  for (const char* title :
       {"    time", "kind", "command", "offset", "value", "polls", "attempt", "result", "in"}) {
    table.Cell() << title;
  }
  table.EndRow();
  CallsAt calls(r);
  for (const EcTransaction& t : r.ec.transactions) {
    const TraceRecord* call = calls.At(t.time_ns);
    table.Cell() << "    " << AsDuration{t.time_ns};
    table.Cell() << EcKindName(t.kind);
    table.Cell() << InHex(t.command);
    WriteHexOrDash(table.Cell(), t.has_offset, t.offset);
    WriteHexOrDash(table.Cell(), t.has_value, t.value);
    table.Cell() << AsCount{t.status_polls};
    table.Cell() << t.attempt;
    table.Cell() << (t.completed ? "done" : (t.fault ? "injected fault" : "ran out of polls"));
    table.Cell() << (call != nullptr ? std::string_view(call->name) : "-");
    table.EndRow();
  }
  table.End();
}

}  // namespace

void WriteActivity(const BootRecord& r, const TextOptions& options, TextOut& out) {
  out << kHeadingStart << "Driver activity (simulated time" << (options.timing ? ", host time" : "")
      << ')' << kHeadingEnd;
  if (r.calls.empty()) out << "  (the driver never ran)\n";
  TextColumns table(out);
  const std::string* moment = nullptr;
  for (const TraceRecord& c : r.calls) {
    if (moment == nullptr || c.moment != *moment) {
      moment = &c.moment;
      table.Cell() << "  [" << *moment << ']';
      table.EndRow();
    }
    table.Cell() << Spaces{4 + 2 * static_cast<size_t>(std::max(c.depth, 0))} << AsCallName{c}
                 << (c.returned ? "" : "  (never returned)");
    WriteRightAligned(table.Cell(), c.sim_end_ns - c.sim_start_ns, 11);
    if (options.timing) WriteRightAligned(table.Cell(), c.host_ns, 11);
    table.EndRow();
  }
  table.End();
}

void WriteEcTraffic(const BootRecord& r, const TextOptions& options, TextOut& out) {
  out << kHeadingStart << "EC (command port " << InHex(r.ec.command_port) << ", data port "
      << InHex(r.ec.data_port) << (r.ec.present ? "" : ", no EC there") << ')' << kHeadingEnd;
  if (r.ec.transactions.empty()) {
    out << "  no transaction" << (r.ec.present ? "" : ": nothing answered on these ports") << '\n';
    return;
  }
  const std::vector<PlacedTransaction> placed = TrafficByHook(r);
  for (size_t start = 0, end = 0; start < placed.size(); start = end) {
    while (end < placed.size() && placed[end].group == placed[start].group) ++end;
    WriteGroup(placed[start].call, std::span(placed).subspan(start, end - start), out);
  }
  if (options.verbose) WriteEveryTransaction(r, out);
}

}  // namespace sim
