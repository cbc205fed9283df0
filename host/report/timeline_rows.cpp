/*
 * Flattens the nested calls of a boot into a list of chart rows, then hangs the waits on them.
 * RowBuilder walks the calls once, adding moment headings and hook-list rows as they become due.
 * ChartRows then gives each EC transaction and delay to the row found by RowAt, and works out
 * which status reads belong to no transaction. The two summary functions turn a row's waits into
 * text. Rows hold pointers into the record, which must outlive them and stay unmodified.
 */
#include "report/timeline_rows.h"

#include <algorithm>
#include <utility>

#include "report/text_format.h"
#include "report/timeline_axis.h"

namespace sim {
namespace {

// The innermost call running at `ns`; failing that the last call begun by then, or the first.
ChartRow* RowAt(std::vector<ChartRow>& rows, uint64_t ns) {
  // One pass keeps three candidates. Take call A from 0 to 100 and, one level deeper, call B from
  // 20 to 50: time 30 gives B, 50 gives A because ends are exclusive, and 120 gives B as the last
  // one begun. Headings and list rows have no call and are passed over.
  ChartRow* inside = nullptr;
  ChartRow* before = nullptr;
  ChartRow* first = nullptr;
  for (ChartRow& row : rows) {
    if (row.call == nullptr) continue;
    if (first == nullptr) first = &row;
    if (row.start_ns <= ns) before = &row;
    if (row.start_ns <= ns && ns < row.end_ns &&
        (inside == nullptr || row.call->depth >= inside->call->depth)) {
      inside = &row;
    }
  }
  if (inside != nullptr) return inside;
  if (before != nullptr) return before;
  if (first != nullptr) return first;
  // Without a single call row the wait goes to the first heading; null is returned only for an
  // empty list.
  return rows.empty() ? nullptr : &rows.front();
}

// Builds the rows in a single forward pass, remembering one open hook-list run and the next moment
// without a heading.
class RowBuilder {
 public:
  explicit RowBuilder(const BootRecord& record) : record_(record) {}

  // Callable only on a temporary or moved builder, because it moves the rows out and leaves the
  // builder used up.
  std::vector<ChartRow> Build() && {
    for (const TraceRecord& call : record_.calls) {
      MomentsUpTo(call.moment_index);
      if (call.kind == TraceRecord::kHook) {
        AddHook(call);
      } else {
        // A callback shallower than the open run ends it. One at the same depth or deeper leaves
        // it open, so the next hook of the list can continue under the same list row.
        if (call.depth < list_depth_) list_.clear();
        rows_.push_back({ChartRow::kCallback,
                         2 * call.depth + 1,
                         call.name,
                         call.sim_start_ns,
                         call.sim_end_ns,
                         &call,
                         {},
                         {}});
      }
    }
    // The size lies one past the last index, so this adds headings for the moments after the last
    // call.
    MomentsUpTo(record_.moments.size());
    return std::move(rows_);
  }

 private:
  // Headings of the moments before `index` and of `index` itself, once each.
  void MomentsUpTo(size_t index) {
    // The counter only moves forward, so no heading repeats. Going from moment 0 to moment 3 also
    // writes headings for 1 and 2, which had no calls.
    for (; next_moment_ < record_.moments.size() && next_moment_ <= index; ++next_moment_) {
      const MomentSpan& m = record_.moments[next_moment_];
      rows_.push_back(
          {ChartRow::kMoment, 0, m.name, m.sim_start_ns, m.sim_end_ns, nullptr, {}, {}});
      // A run does not carry over into the next moment, even if the same list goes on there.
      list_.clear();
    }
  }

  // Consecutive hooks of one list at one depth, their indexes rising, are one run of that list.
  void AddHook(const TraceRecord& call) {
    // Indexes 1, 2, 4 form one run; a following 1 means that the list started again and gets a new
    // row.
    if (call.list != list_ || call.index <= last_index_ || call.depth != list_depth_) {
      rows_.push_back({ChartRow::kList,
                       2 * call.depth,
                       call.list,
                       call.sim_start_ns,
                       call.sim_end_ns,
                       nullptr,
                       {},
                       {}});
      // Kept as an index, since a pointer would dangle when the vector grows.
      list_row_ = rows_.size() - 1;
      list_ = call.list;
      list_depth_ = call.depth;
    }
    last_index_ = call.index;
    // The list row began with its first hook's end and is stretched as later hooks finish later.
    rows_[list_row_].end_ns = std::max(rows_[list_row_].end_ns, call.sim_end_ns);
    rows_.push_back({ChartRow::kHook,
                     2 * call.depth + 1,
                     call.name,
                     call.sim_start_ns,
                     call.sim_end_ns,
                     &call,
                     {},
                     {}});
  }

  const BootRecord& record_;
  std::vector<ChartRow> rows_;
  size_t next_moment_ = 0;
  std::string list_;  // the list of the run being built; empty: none
  int list_depth_ = 0;
  int last_index_ = 0;
  size_t list_row_ = 0;
};

}  // namespace

std::vector<ChartRow> ChartRows(const BootRecord& record) {
  std::vector<ChartRow> rows = RowBuilder(record).Build();
  for (const EcTransaction& t : record.ec.transactions) {
    // The start time alone decides, so a transaction that runs on past the end of its call stays
    // whole in that row.
    if (ChartRow* row = RowAt(rows, t.time_ns)) row->ec.push_back(&t);
  }
  for (const DelaySpan& d : record.delays) {
    if (ChartRow* row = RowAt(rows, d.start_ns)) row->delays.push_back(&d);
  }
  for (ChartRow& row : rows) {
    if (row.call == nullptr) continue;
    uint64_t inside = 0;
    for (const EcTransaction* t : row.ec) inside += t->status_polls;
    // This subtraction is valid only because the builder stored addresses of elements in this same
    // vector, not of copies.
    const size_t at = static_cast<size_t>(row.call - record.calls.data());
    for (size_t j = at + 1; j < record.calls.size() && record.calls[j].depth > row.call->depth;
         ++j) {
      // Only direct children are subtracted, as their counts are taken to include the calls below
      // them. A call with 70,000 reads, 1,000 polls in its own transactions and a child with 3,000
      // reads keeps 66,000.
      if (record.calls[j].depth == row.call->depth + 1) inside += record.calls[j].ec_status_reads;
    }
    // The minimum stops the unsigned result from wrapping when polls and children add up to more
    // than the call's own reads.
    row.unanswered_reads = row.call->ec_status_reads - std::min(inside, row.call->ec_status_reads);
  }
  return rows;
}

std::string EcSummary(const ChartRow& row) {
  const std::vector<const EcTransaction*>& ec = row.ec;
  // A working EC is read a few times before each command; a whole bounded wait is 65,536 reads.
  constexpr uint64_t kWholeWait = 65536;
  const std::string silent = row.unanswered_reads >= kWholeWait
                                 ? "EC silent: " + Count(row.unanswered_reads) + " status reads"
                                 : "";
  if (ec.empty()) return silent;
  std::vector<std::pair<uint8_t, size_t>> commands;  // in the order they first came
  size_t timed_out = 0, retries = 0;
  for (const EcTransaction* t : ec) {
    auto it = std::find_if(commands.begin(), commands.end(),
                           [&](const auto& c) { return c.first == t->command; });
    if (it == commands.end()) {
      commands.push_back({t->command, 1});
    } else {
      ++it->second;
    }
    timed_out += t->completed ? 0 : 1;
    // Counts transactions rather than commands: attempts 2 and 3 of one command make two retries.
    retries += t->attempt > 1 ? 1 : 0;
  }
  std::string text = "EC";
  for (size_t i = 0; i < commands.size(); ++i) {
    text += (i == 0 ? " " : ", ") + HexByte(commands[i].first) + " x " +
            std::to_string(commands[i].second);
  }
  if (timed_out != 0) text += ", " + std::to_string(timed_out) + " timed out";
  if (retries != 0) text += ", " + std::to_string(retries) + " retries";
  return silent.empty() ? text : text + "; " + silent;
}

std::string DelaySummary(const std::vector<const DelaySpan*>& delays) {
  // An empty result tells the callers to leave out the separator too.
  if (delays.empty()) return "";
  uint64_t ns = 0;
  for (const DelaySpan* d : delays) ns += d->end_ns - d->start_ns;
  return std::to_string(delays.size()) + (delays.size() == 1 ? " delay, " : " delays, ") +
         ShortDuration(ns);
}

}  // namespace sim
