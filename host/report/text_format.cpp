#include "report/text_format.h"

#include <algorithm>

#include "firmware/guid.h"

namespace sim {

void Heading(TextOut& out, std::string_view title) {
  out << kHeadingStart << title << kHeadingEnd;
}

std::string Duration(uint64_t ns) {
  char text[kDurationRoom];
  return std::string(text, PutDuration(text, ns));
}

std::string Count(uint64_t n) {
  char text[kCountRoom];
  return std::string(text, PutCount(text, n));
}

TextOut& operator<<(TextOut& out, AsCallName name) {
  const TraceRecord& call = name.call;
  if (call.kind == TraceRecord::kHook)
    return out << call.list << " #" << call.index << ' ' << call.name;
  return out << call.name << " (TPL " << call.tpl << ')';
}

std::string CallName(const TraceRecord& call) {
  TextOut out(call.list.size() + call.name.size() + 32);
  out << AsCallName{call};
  return std::string(out.Text());
}

TextOut& operator<<(TextOut& out, AsGuid guid) {
  out.Advance(PutGuidText(out.Room(kGuidTextSize), guid.guid));
  return out;
}

namespace {

// One line of a dump: the offset, 16 bytes in hex (a '-' before the ninth) and the ASCII column,
// `n` of them there and the rest as blanks.
void WriteDumpLine(TextOut& out, const uint8_t* bytes, size_t n, size_t offset) {
  constexpr size_t kLine = 8 + 1 + 16 * 3 + 3 + 16 + 1;
  char* at = PutHexDigits(out.Room(kHexNumberRoom + kLine), offset, 8);
  *at++ = ':';
  for (size_t i = 0; i < 16; ++i) {
    if (i < n) {
      *at++ = i == 8 ? '-' : ' ';
      at = PutHex(at, bytes + i, 1);
    } else {
      at = PutText(at, "   ");
    }
  }
  at = PutText(at, "  *");
  for (size_t i = 0; i < n; ++i) *at++ = PrintableChar(bytes[i]);
  *at++ = '*';
  out.Advance(at);
}

}  // namespace

void WriteHexDump(TextOut& out, const Bytes& data, size_t max_lines, std::string_view indent) {
  max_lines = std::max<size_t>(max_lines, 1);
  size_t lines = 0;
  // Each line's newline is written when the next begins or the dump ends, so that the count of
  // what is left can follow the last line.
  const auto begin_line = [&] {
    if (lines++ > 0) out << '\n';
    out << indent;
  };
  bool starred = false;
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t n = std::min<size_t>(16, data.size() - at);
    const bool same_as_before =
        at >= 16 && n == 16 &&
        std::equal(data.begin() + at, data.begin() + at + 16, data.begin() + at - 16);
    if (same_as_before && at + 16 < data.size()) {
      if (!starred) {
        begin_line();
        out << '*';
      }
      starred = true;
      continue;
    }
    starred = false;
    if (lines >= max_lines) {
      out << "  ... " << AsPlural{data.size() - at, "more byte", "more bytes"};
      break;
    }
    begin_line();
    WriteDumpLine(out, data.data() + at, n, at);
  }
  if (lines > 0) out << '\n';
}

TextColumns::TextColumns(TextOut& out, std::string_view gap) : out_(out), gap_(gap) {
  cells_.reserve(64);  // a section's table, mostly
}

TextOut& TextColumns::Cell() {
  CloseCell();
  cells_.push_back({out_.Size(), out_.Size(), row_cells_++});
  return out_;
}

void TextColumns::CloseCell() {
  if (row_cells_ > 0) cells_.back().end = out_.Size();
}

void TextColumns::EndRow() {
  CloseCell();
  row_cells_ = 0;
  out_ << '\n';
}

void TextColumns::End() {
  if (row_cells_ > 0) EndRow();
  if (cells_.empty()) return;
  // Each column's width, then the room the padding and the gaps take.
  std::vector<size_t> widths;
  for (const Placed& c : cells_) {
    if (widths.size() <= c.column) widths.resize(c.column + 1, 0);
    widths[c.column] = std::max(widths[c.column], c.end - c.start);
  }
  const auto last_in_row = [&](size_t i) {
    return i + 1 == cells_.size() || cells_[i + 1].column == 0;
  };
  size_t extra = 0;
  for (size_t i = 0; i < cells_.size(); ++i) {
    const Placed& c = cells_[i];
    if (!last_in_row(i)) extra += widths[c.column] - (c.end - c.start) + gap_.size();
  }
  // Everything from the first cell on moves towards the end, the last cell first: a row's last
  // cell with what was written after it (its newline), any other cell after its padding and gap.
  const size_t end = out_.Size();
  out_.Room(extra);
  char* const data = out_.Data();
  char* to = data + end + extra;
  size_t from = end;
  for (size_t i = cells_.size(); i-- > 0;) {
    const Placed& c = cells_[i];
    if (!last_in_row(i)) {
      to -= gap_.size();
      PutText(to, gap_);
      const size_t padding = widths[c.column] - (c.end - c.start);
      to -= padding;
      std::memset(to, ' ', padding);
    }
    // A cell that is not a row's last ends where the next begins, so from == c.end.
    to -= from - c.start;
    std::memmove(to, data + c.start, from - c.start);
    from = c.start;
  }
  out_.Advance(data + end + extra);
  cells_.clear();
}

}  // namespace sim

namespace sim {

namespace {

// Where a call stops holding a time: its end, or just after its start when it took none.
uint64_t HeldUntil(const TraceRecord& c) {
  return std::max(c.sim_end_ns, c.sim_start_ns + 1);
}

// Of calls that all hold the time, in trace order: the deepest, the later of two as deep.
const TraceRecord* Innermost(const TraceRecord* best, const TraceRecord& c) {
  return best == nullptr || c.depth >= best->depth ? &c : best;
}

const TraceRecord* InnermostAt(const std::vector<TraceRecord>& calls, uint64_t ns) {
  const TraceRecord* best = nullptr;
  for (const TraceRecord& c : calls) {
    if (ns >= c.sim_start_ns && ns < HeldUntil(c)) best = Innermost(best, c);
  }
  return best;
}

}  // namespace

const TraceRecord* CallAt(const BootRecord& r, uint64_t ns) {
  return InnermostAt(r.calls, ns);
}

CallsAt::CallsAt(const BootRecord& r) : calls_(r.calls) {
  for (size_t i = 1; i < calls_.size(); ++i) {
    in_start_order_ = in_start_order_ && calls_[i - 1].sim_start_ns <= calls_[i].sim_start_ns;
  }
}

// The calls that hold `ns` are those begun by then (a first stretch of the trace, the calls being
// in start order) less those that ended by then, which end by every later time too.
const TraceRecord* CallsAt::At(uint64_t ns) {
  if (!in_start_order_ || ns < last_ns_) return InnermostAt(calls_, ns);
  last_ns_ = ns;
  for (; started_ < calls_.size() && calls_[started_].sim_start_ns <= ns; ++started_) {
    open_.push_back(started_);
  }
  const TraceRecord* best = nullptr;
  size_t kept = 0;
  for (size_t i : open_) {
    if (HeldUntil(calls_[i]) <= ns) continue;
    open_[kept++] = i;
    best = Innermost(best, calls_[i]);
  }
  open_.resize(kept);
  return best;
}

}  // namespace sim
