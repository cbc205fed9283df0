/*
 * Draws the boot as an SVG chart, with names on the left and bars over a shared time axis on the
 * right. Chart gets its rows from ChartRows, and its Write method measures the names, fixes the
 * layout, builds the time axis with long waits cut out, and then prints the elements. SVG paints
 * in document order, so backgrounds come first, then the axis, the rows, the halt marker and the
 * legend. The drawing methods read layout fields that Write sets, so they cannot be used before
 * it. Small helpers format the elements, and estimated text widths decide what fits.
 */
#include "report/timeline_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "report/json_out.h"
#include "report/text_format.h"
#include "report/timeline_axis.h"
#include "report/timeline_rows.h"

namespace sim {
namespace {

constexpr double kWidth = 1280;
constexpr double kMargin = 10;
constexpr double kFontSize = 11;
constexpr double kRowHeight = 18;
constexpr double kBarHeight = 12;
constexpr double kIndent = 12;
constexpr double kMinBar = 3;  // a call of no simulated time stays visible
constexpr double kTickSpacing = 90;
constexpr double kHeaderLine = 16;
constexpr double kNameColumnMin = 180, kNameColumnMax = 420;

// The font sizes are repeated in code: 11 is kFontSize, while the title's 14 and the break label's
// 10 are passed as numbers where those texts are measured. Change them together, or labels will be
// cut or placed wrongly. The class names and the "hatch" id must likewise match those the drawing
// code writes.
const char kStyle[] =
    "<style>"
    "text{font-family:'DejaVu Sans',sans-serif;font-size:11px;fill:#222}"
    ".title{font-size:14px;font-weight:bold}.warn{fill:#b00000;font-weight:bold}"
    ".tick{stroke:#e4e4e4}.axis-line{stroke:#888}.tick-label{fill:#555;text-anchor:middle}"
    ".break-label{fill:#777;text-anchor:middle;font-size:10px}"
    ".stripe{fill:#f6f8fa}.heading{fill:#e8eef5}.name-moment{font-weight:bold}"
    ".bar{stroke:#444;stroke-width:0.4}.note{fill:#333}.end{text-anchor:end}"
    ".cut{fill:#eeeeee;stroke:#bbb;stroke-width:0.5}.halt-line{stroke:#d00000;stroke-width:1.5}."
    "halted{stroke:#d00000;stroke-width:1.5}.halo{fill:#fff;opacity:0.85}"
    "</style>\n"
    "<defs><pattern id=\"hatch\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"4\" height=\"4\" fill=\"#e0e0e0\"/>"
    "<path d=\"M0,4 L4,0\" stroke=\"#777\" stroke-width=\"1\"/></pattern></defs>\n";

struct RowStyle {
  const char* css;  // the element class the row's group carries
  const char* fill;
};

// Indexed directly by ChartRow::Kind, so the order must follow that enum; a new kind needs an
// entry here.
constexpr RowStyle kRowStyles[] = {
    {"moment", "#9fc5e8"},    // ChartRow::kMoment
    {"list", "#f9cb9c"},      // ChartRow::kList
    {"callback", "#93c47d"},  // ChartRow::kCallback
    {"hook", "#b6d7a8"},      // ChartRow::kHook
};
constexpr const char* kEcFill = "#a64d79";
constexpr const char* kEcTimedOutFill = "#e00000";

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Bytes outside printable ASCII would make the document invalid UTF-8 or XML.
        out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) ? '?'
                                                                                              : c;
    }
  }
  return out;
}

// Coordinates are kept to a tenth of a pixel: 12.34 becomes "12.3".
std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// How wide the chart's font draws `c`, in em, from the glyph widths of DejaVu Sans, a little
// generous so that a label placed by it never runs into its neighbour.
double CharWidth(char c) {
  // The first match wins, so the wide and narrow letters have to be tested before the general
  // lower-case range.
  if (c >= 'A' && c <= 'Z') return (c == 'M' || c == 'W') ? 0.99 : 0.76;
  if (c == 'm' || c == 'w') return 0.98;
  if (c == 'i' || c == 'j' || c == 'l' || c == 'f' || c == 't' || c == 'r') return 0.42;
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 0.64;
  if (c == ' ' || c == '.' || c == ',' || c == ':' || c == ';') return 0.33;
  if (c == '#' || c == '%' || c == '@') return 0.84;
  return 0.6;
}

// Adds 4 percent to the estimate. "EC" at size 11 is 1.52 em, about 17.4 pixels.
double TextWidth(const std::string& text, double size = kFontSize) {
  double em = 0;
  for (char c : text) em += CharWidth(c);
  return em * size * 1.04;
}

// `text`, cut short with "..." to fit `width` pixels.
std::string Fit(const std::string& text, double width, double size = kFontSize) {
  if (TextWidth(text, size) <= width) return text;
  // Room for the dots is set aside first. "hook" needs about 29.3 pixels; given 20, the dots take
  // 11.3 and leave 8.7, enough for one letter of 7.3, so the result is "h...". When not even one
  // letter fits, the result is empty rather than bare dots.
  const double room = width - TextWidth("...", size);
  double used = 0;
  size_t kept = 0;
  while (kept < text.size() && used + CharWidth(text[kept]) * size * 1.04 <= room) {
    used += CharWidth(text[kept++]) * size * 1.04;
  }
  return kept == 0 ? "" : text.substr(0, kept) + "...";
}

// The y is the text's baseline, not its top. Only the text itself is escaped; the class is written
// as it stands and must come from the code's own constants.
std::string Text(double x, double y, const std::string& css, const std::string& text) {
  return "<text class=\"" + css + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\">" + Escape(text) +
         "</text>";
}

// An empty fill leaves the attribute out, so the colour comes from the stylesheet class. Class and
// fill are written unescaped.
std::string Rect(double x, double y, double w, double h, const std::string& css,
                 const std::string& fill) {
  return "<rect class=\"" + css + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
         "\" height=\"" + Num(h) + "\"" + (fill.empty() ? "" : " fill=\"" + fill + "\"") + "/>";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& css) {
  return "<line class=\"" + css + "\" x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" +
         Num(x2) + "\" y2=\"" + Num(y2) + "\"/>";
}

// Viewers commonly show this element as a tooltip for the element that contains it, so it has to
// be written inside the group it describes.
std::string Title(const std::string& text) {
  return "<title>" + Escape(text) + "</title>";
}

// Offset and value appear only when their flags are set, so a missing value is not mistaken for
// zero. A write shows "value", while other kinds show an arrow before the result.
std::string EcTitle(const EcTransaction& t) {
  std::string text = "EC " + HexByte(t.command) + " " + EcKindName(t.kind);
  if (t.has_offset) text += " offset " + HexByte(t.offset);
  if (t.has_value)
    text += (t.kind == EcTransactionKind::kWrite ? " value " : " -> ") + HexByte(t.value);
  text +=
      ": " + ShortDuration(t.end_ns - t.time_ns) + ", " + std::to_string(t.status_polls) + " polls";
  if (t.attempt > 1) text += ", attempt " + std::to_string(t.attempt);
  if (t.fault) text += ", failed on purpose";
  return text + (t.completed ? "" : ", timed out");
}

std::string DelayTitle(const DelaySpan& d) {
  return std::string(d.kind == DelaySpan::kPmTimer ? "PM-timer" : "port-80") +
         " delay: " + ShortDuration(d.end_ns - d.start_ns) + ", " + std::to_string(d.reads) +
         " reads";
}

// The full tooltip of a row. Rows without a call are headings or list runs and have only a span;
// the others add index or TPL, and the host time on request.
std::string RowTitle(const ChartRow& row, bool host_times) {
  std::string text;
  if (row.call == nullptr) {
    text = (row.kind == ChartRow::kMoment ? "moment " : "hook list ") + row.name + ": " +
           ShortDuration(row.end_ns - row.start_ns);
  } else {
    const TraceRecord& call = *row.call;
    text = call.kind == TraceRecord::kHook
               ? call.list + " #" + std::to_string(call.index) + " " + call.name
               : call.name + " (TPL " + std::to_string(call.tpl) + ")";
    text += ": " + ShortDuration(call.sim_end_ns - call.sim_start_ns) + " simulated";
    if (host_times) text += ", " + ShortDuration(call.host_ns) + " host";
    if (!call.returned) text += ", never returned";
  }
  // The braced list keeps both strings alive for the whole loop, so taking them by reference is
  // valid. Empty parts are skipped together with their separator.
  for (const std::string& part : {EcSummary(row), DelaySummary(row.delays)}) {
    if (!part.empty()) text += "; " + part;
  }
  return text;
}

// The short text beside the bar. It leaves out the name, which already stands in the left column.
std::string RowNote(const ChartRow& row) {
  std::string text = ShortDuration(row.end_ns - row.start_ns);
  for (const std::string& part : {EcSummary(row), DelaySummary(row.delays)}) {
    if (!part.empty()) text += "; " + part;
  }
  if (row.call != nullptr && !row.call->returned) text += "; never returned";
  return text;
}

// Refers to the record without copying it, and its rows point into it as well, so the record must
// outlive the chart. The layout fields hold placeholders until Write fills them in.
class Chart {
 public:
  Chart(const BootRecord& record, bool host_times)
      : record_(record), host_times_(host_times), rows_(ChartRows(record)) {}

  void Write(std::ostream& out);

 private:
  std::vector<std::string> HeaderLines() const;
  std::vector<TimeSpan> Waits() const;
  void WriteAxis(const TimeAxis& axis, std::ostream& out) const;
  void WriteRow(const TimeAxis& axis, const ChartRow& row, double top, std::ostream& out) const;
  void WriteNote(const ChartRow& row, double x0, double w, double y, std::ostream& out) const;
  void WriteHalt(const TimeAxis& axis, std::ostream& out) const;
  void WriteLegend(double y, std::ostream& out) const;
  uint64_t BootStart() const;
  uint64_t BootEnd() const;

  const BootRecord& record_;
  bool host_times_;
  std::vector<ChartRow> rows_;
  double name_width_ = kNameColumnMin;
  double plot_left_ = 0, plot_right_ = 0;
  double axis_y_ = 0, rows_top_ = 0, rows_bottom_ = 0;
};

// The zero point for times shown to the reader; absolute times have this subtracted before they
// are printed.
uint64_t Chart::BootStart() const {
  return record_.moments.empty() ? 0 : record_.moments.front().sim_start_ns;
}

// Takes the latest of three ends, so that a call running past the recorded time still fits. With a
// start at 100, 900 ns simulated and a call ending at 1,200, the result is 1,200 and not 1,000.
uint64_t Chart::BootEnd() const {
  uint64_t end = BootStart() + record_.sim_ns;
  for (const MomentSpan& m : record_.moments) end = std::max(end, m.sim_end_ns);
  for (const TraceRecord& c : record_.calls) end = std::max(end, c.sim_end_ns);
  return end;
}

// The delays and EC transactions, each split where a call begins or ends inside it: a transaction
// left open by an EC that stopped answering runs on through the calls after it, and a break in
// the axis must not swallow the start or end of a row.
std::vector<TimeSpan> Chart::Waits() const {
  std::vector<uint64_t> edges;
  for (const TraceRecord& c : record_.calls) {
    edges.push_back(c.sim_start_ns);
    edges.push_back(c.sim_end_ns);
  }
  std::sort(edges.begin(), edges.end());
  std::vector<TimeSpan> waits;
  auto add = [&](uint64_t start, uint64_t end) {
    // Starts at the first edge strictly after the start and stops before the wait's own end. A
    // wait from 10 to 50 with edges at 5, 20, 40 and 60 becomes 10-20, 20-40 and 40-50. Two equal
    // edges produce an empty piece, which the axis drops.
    for (auto it = std::upper_bound(edges.begin(), edges.end(), start);
         it != edges.end() && *it < end; ++it) {
      waits.push_back({start, *it});
      start = *it;
    }
    // The maximum turns an end that lies before the start into an empty span, since an unsigned
    // length would wrap to a huge one.
    waits.push_back({start, std::max(start, end)});
  };
  for (const DelaySpan& d : record_.delays) add(d.start_ns, d.end_ns);
  for (const EcTransaction& t : record_.ec.transactions) add(t.time_ns, t.end_ns);
  return waits;
}

// The order is relied on by Write, which picks the lines to highlight by position: the missing EC
// has to stay at index 1 and the halt has to stay last.
std::vector<std::string> Chart::HeaderLines() const {
  std::vector<std::string> lines;
  std::string summary = ShortDuration(record_.sim_ns) + " of simulated firmware time; " +
                        std::to_string(record_.calls.size()) + " callbacks and hooks in " +
                        std::to_string(record_.moments.size()) + " moments";
  if (host_times_) summary += "; " + ShortDuration(record_.host_ns) + " on the host";
  size_t timed_out = 0;
  for (const EcTransaction& t : record_.ec.transactions) timed_out += t.completed ? 0 : 1;
  if (record_.ec.present) {
    summary += "; " + std::to_string(record_.ec.transaction_count) + " EC transactions, " +
               std::to_string(timed_out) + " timed out";
  }
  uint64_t delay_ns = 0;
  for (const DelaySpan& d : record_.delays) delay_ns += d.end_ns - d.start_ns;
  summary += "; " + std::to_string(record_.delays.size()) + " delays, " + ShortDuration(delay_ns);
  lines.push_back(summary);
  if (!record_.ec.present) {
    // Stays 0 when the port is not listed, so the line then reports no reads.
    uint64_t polls = 0;
    for (const PortCount& p : record_.port_io.ports) {
      if (p.port == record_.ec.command_port) polls = p.reads;
    }
    lines.push_back("No EC answered: its status port " + HexByte(record_.ec.command_port, 4) +
                    " was read " + Count(polls) + " times (" +
                    ShortDuration(polls * Machine::kIoCostNs) + " at one I/O cycle a read)");
  }
  if (record_.halted) {
    std::string halt = "Halted at " + ShortDuration(BootEnd() - BootStart());
    if (record_.halt && record_.halt->in) halt += " in " + *record_.halt->in;
    if (record_.halt && record_.halt->moment) halt += " (" + *record_.halt->moment + ")";
    if (record_.halt) halt += "; EC 0x6A = " + HexByte(record_.halt->ec_6a);
    lines.push_back(halt);
  }
  return lines;
}

void Chart::WriteAxis(const TimeAxis& axis, std::ostream& out) const {
  out << Line(plot_left_, axis_y_, plot_right_, axis_y_, "axis-line") << "\n";
  // Far to the left of the chart, so the first label has nothing to collide with.
  double last_right = -1e9;
  for (const AxisTick& tick : axis.Ticks(kTickSpacing)) {
    out << Line(tick.x, axis_y_ - 3, tick.x, rows_bottom_, "tick");
    const double w = TextWidth(tick.label);
    // Labels are centred on their tick, hence the half widths. One 30 wide at 400 ends at 415, so
    // the next must begin beyond 423. A label that does not fit is dropped, but its grid line
    // stays.
    if (tick.x - w / 2 > last_right + 8 && tick.x + w / 2 < kWidth - kMargin) {
      out << Text(tick.x, axis_y_ - 20, "tick-label", tick.label);
      last_right = tick.x + w / 2;
    }
    out << "\n";
  }
  // Reset because break labels sit on their own line, closer to the axis than the tick labels, and
  // only have to avoid each other.
  last_right = -1e9;
  for (const TimeSpan& cut : axis.cuts()) {
    // Both ends go through the axis, which maps the whole wait onto one narrow break however long
    // it was.
    const double x = axis.X(cut.start_ns), w = axis.X(cut.end_ns) - x;
    out << "<g class=\"break\">"
        << Rect(x, axis_y_ - 4, w, rows_bottom_ - axis_y_ + 4, "cut", "url(#hatch)")
        << Title(ShortDuration(cut.length()) + " of waiting cut out of the axis, from " +
                 ShortDuration(cut.start_ns - BootStart()) + " to " +
                 ShortDuration(cut.end_ns - BootStart()));
    const std::string label = ShortDuration(cut.length());
    const double lw = TextWidth(label, 10);
    const double mid = x + w / 2;
    // A label without room is left out; the tooltip still gives the duration and where the cut
    // lies.
    if (mid - lw / 2 > last_right + 4 && mid + lw / 2 < kWidth - kMargin) {
      out << Text(mid, axis_y_ - 7, "break-label", label);
      last_right = mid + lw / 2;
    }
    out << "</g>\n";
  }
}

// The duration and what the row waited for, right of the bar where there is room, else left of
// it, else inside it (on a light ground, over the row's marks); where no place holds all of it,
// the roomiest holds as much as fits.
void Chart::WriteNote(const ChartRow& row, double x0, double w, double y, std::ostream& out) const {
  enum Place { kRight, kLeft, kInside };
  const std::string note = RowNote(row);
  const double need = TextWidth(note);
  // Ordered as the Place enum, which indexes it. On a plot from 190 to 1264, a bar at 1100 that is
  // 100 wide leaves 60 on the right and 906 on the left, so a note of 80 goes left. A room can be
  // negative, and then nothing fits there.
  const double room[] = {plot_right_ - (x0 + w) - 4, x0 - plot_left_ - 4, w - 8};
  Place place = kRight;
  if (need > room[kRight]) {
    place = need <= room[kLeft] ? kLeft : need <= room[kInside] ? kInside : kRight;
    // Reached with the right side chosen and no place large enough. The strict comparison keeps
    // the right side on a tie.
    if (need > room[kLeft] && need > room[kInside]) {
      for (Place p : {kLeft, kInside}) {
        if (room[p] > room[place]) place = p;
      }
    }
  }
  const std::string shown = Fit(note, room[place]);
  // Even the roomiest place may be too small for one letter and the dots; the row then has no
  // note.
  if (shown.empty()) return;
  switch (place) {
    case kRight:
      out << Text(x0 + w + 4, y, "note", shown);
      break;
    case kLeft:
      // The "end" class anchors the text at its end, so x is its right edge and no width has to be
      // subtracted.
      out << Text(x0 - 4, y, "note end", shown);
      break;
    case kInside:
      out << Rect(x0 + 2, y - 10, TextWidth(shown) + 4, 13, "halo", "")
          << Text(x0 + 4, y, "note", shown);
      break;
  }
}

void Chart::WriteRow(const TimeAxis& axis, const ChartRow& row, double top,
                     std::ostream& out) const {
  const RowStyle& style = kRowStyles[row.kind];
  const double text_y = top + 13;
  double x0 = axis.X(row.start_ns);
  // Widened first and then shifted, so that a very short call at the end of the boot stays inside
  // the plot: at 1264 with no length it is 3 wide and starts at 1261.
  const double w = std::max(axis.X(row.end_ns) - x0, kMinBar);
  x0 = std::min(x0, plot_right_ - w);
  const double bar_y = top + (kRowHeight - kBarHeight) / 2;
  const bool halted_here = row.call != nullptr && !row.call->returned;
  // This group stays open until the end of the method, so the row's tooltip also covers its name
  // and note. Delays and EC transactions open inner groups with tooltips of their own.
  out << "<g class=\"" << style.css << "\">"
      << Rect(x0, bar_y, w, kBarHeight, halted_here ? "bar halted" : "bar", style.fill)
      << Title(RowTitle(row, host_times_));
  // What the row waited for, inside its group: drawn over its bar, under its labels.
  for (const DelaySpan* d : row.delays) {
    // Marks are placed by their own times, not by the bar, so one that outlasts its call is drawn
    // beyond the bar's end. The minimum width keeps a very short one visible.
    const double dx = axis.X(d->start_ns);
    out << "<g class=\"delay\">"
        << Rect(dx, bar_y, std::max(axis.X(d->end_ns) - dx, 2.0), kBarHeight, "bar", "url(#hatch)")
        << Title(DelayTitle(*d)) << "</g>";
  }
  for (const EcTransaction* t : row.ec) {
    const double ex = axis.X(t->time_ns);
    out << "<g class=\"ec\">"
        << Rect(ex, bar_y + 2, std::max(axis.X(t->end_ns) - ex, 1.5), kBarHeight - 4, "",
                t->completed ? kEcFill : kEcTimedOutFill)
        << Title(EcTitle(*t)) << "</g>";
  }
  // Indent 3 starts the name at 46. The name is then fitted to what is left of the column, less a
  // gap of 8 before the plot.
  const double name_x = kMargin + kIndent * row.indent;
  std::string name = row.name;
  if (row.kind == ChartRow::kHook) name = "#" + std::to_string(row.call->index) + " " + name;
  out << Text(name_x, text_y, row.kind == ChartRow::kMoment ? "name name-moment" : "name",
              Fit(name, kMargin + name_width_ - name_x - 8));
  WriteNote(row, x0, w, text_y, out);
  out << "</g>\n";
}

void Chart::WriteHalt(const TimeAxis& axis, std::ostream& out) const {
  if (!record_.halted) return;
  // Kept from passing the plot's right edge, where the end of the boot falls.
  const double x = std::min(axis.X(BootEnd()), plot_right_);
  std::string where = record_.halt && record_.halt->in ? " in " + *record_.halt->in : "";
  out << "<g class=\"halt\">" << Line(x, axis_y_ - 6, x, rows_bottom_, "halt-line")
      << "<polygon points=\"" << Num(x - 5) << "," << Num(axis_y_ - 10) << " " << Num(x + 5) << ","
      << Num(axis_y_ - 10) << " " << Num(x) << "," << Num(axis_y_ - 2) << "\" fill=\"#d00000\"/>"
      << Title("the machine halted here" + where) << "</g>\n";
}

void Chart::WriteLegend(double y, std::ostream& out) const {
  struct Key {
    const char* fill;
    const char* text;
  };
  // Takes its colours from the same constants as the rows, so the key follows when one of them
  // changes.
  const Key keys[] = {{kRowStyles[ChartRow::kMoment].fill, "moment"},
                      {kRowStyles[ChartRow::kCallback].fill, "callback"},
                      {kRowStyles[ChartRow::kList].fill, "hook-list run"},
                      {kRowStyles[ChartRow::kHook].fill, "hook"},
                      {kEcFill, "EC transaction"},
                      {kEcTimedOutFill, "EC transaction that timed out"},
                      {"url(#hatch)", "delay; as a column: a wait cut out of the axis"}};
  double x = kMargin;
  out << "<g class=\"legend\">";
  for (const Key& key : keys) {
    out << Rect(x, y - 9, 10, 10, "bar", key.fill) << Text(x + 14, y, "legend", key.text);
    // Steps past the box, the text and a gap of 18. For "hook", about 29.3 wide, that makes 61.3.
    x += 14 + TextWidth(key.text) + 18;
  }
  out << "</g>\n";
}

void Chart::Write(std::ostream& out) {
  // Measures names as WriteRow will print them, including the hook's "#" and index. If the two
  // forms drift apart, the column no longer suits its text.
  for (const ChartRow& row : rows_) {
    std::string name = row.name;
    if (row.kind == ChartRow::kHook) name = "#" + std::to_string(row.call->index) + " " + name;
    name_width_ = std::max(name_width_, kIndent * row.indent + TextWidth(name) + 16);
  }
  // Very long names do not widen the column further; WriteRow cuts them short instead.
  name_width_ = std::min(name_width_, kNameColumnMax);
  plot_left_ = kMargin + name_width_;
  plot_right_ = kWidth - kMargin - 6;

  const std::vector<std::string> header = HeaderLines();
  // The vertical layout follows from the number of header lines and rows. Two header lines give 56
  // here, the axis at 90 and the first row at 94; ten rows then end at 274, for a height of 308.
  const double header_bottom = 24 + kHeaderLine * static_cast<double>(header.size());
  axis_y_ = header_bottom + 34;
  rows_top_ = axis_y_ + 4;
  rows_bottom_ = rows_top_ + kRowHeight * static_cast<double>(rows_.size());
  const double height = rows_bottom_ + 34;
  // Needs the plot's edges, so it can only be built once the name column has its final width.
  const TimeAxis axis(BootStart(), BootEnd(), Waits(), plot_left_, plot_right_ - plot_left_);

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << Num(kWidth)
      << "\" height=\"" << Num(height) << "\" viewBox=\"0 0 " << Num(kWidth) << " " << Num(height)
      << "\">\n"
      << kStyle << Rect(0, 0, kWidth, height, "", "#ffffff") << "\n";
  const std::string title = "Boot chart of " + record_.machine + ", boot " +
                            std::to_string(record_.boot) + " (simulated time)";
  out << Text(kMargin, 20, "title", Fit(title, kWidth - 2 * kMargin, 14)) << "\n";
  for (size_t i = 0; i < header.size(); ++i) {
    // A halted boot without an EC has three lines: the summary stays plain, while the EC line at
    // index 1 and the halt line at the end are both highlighted.
    const bool warn = (record_.halted && i + 1 == header.size()) || (!record_.ec.present && i == 1);
    out << Text(kMargin, 20 + kHeaderLine * static_cast<double>(i + 1), warn ? "warn" : "head",
                Fit(header[i], kWidth - 2 * kMargin))
        << "\n";
  }
  if (axis.cut_ns() != 0) {
    out << Text(kMargin, axis_y_ - 7, "head",
                Fit("axis: " + ShortDuration(axis.cut_ns()) + " of waits cut", name_width_ - 8))
        << "\n";
  }
  // Backgrounds get a pass of their own before the axis, because painting them with the rows would
  // hide the grid lines and the breaks. Moment rows are tinted as headings, and of the others
  // those at odd positions get a stripe.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const double top = rows_top_ + kRowHeight * static_cast<double>(i);
    const bool heading = rows_[i].kind == ChartRow::kMoment;
    if (heading || i % 2 == 1) {
      out << Rect(0, top, kWidth, kRowHeight, heading ? "heading" : "stripe", "") << "\n";
    }
  }
  WriteAxis(axis, out);
  for (size_t i = 0; i < rows_.size(); ++i) {
    WriteRow(axis, rows_[i], rows_top_ + kRowHeight * static_cast<double>(i), out);
  }
  // Comes after the rows so that the marker is not covered by their bars.
  WriteHalt(axis, out);
  WriteLegend(rows_bottom_ + 22, out);
  out << "</svg>\n";
}

}  // namespace

void WriteTimelineSvg(const BootRecord& record, std::ostream& out, bool host_times) {
  // The chart is a temporary that lasts until the end of this statement, so the record and the
  // stream only have to stay valid during the call.
  Chart(record, host_times).Write(out);
}

}  // namespace sim
