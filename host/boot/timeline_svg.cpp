/*
 * Lays out a report's timing section as horizontal bars and writes them as one SVG document.
 * WriteTimelineSvg works out the time span first, then registers lanes from top to bottom and adds
 * bars that name their lane by index, so a lane has to exist before its bars. Nothing reaches the
 * stream until Timeline::Write, which needs the final number of lanes for the picture's height.
 * Times and texts are mostly read through U and S, which turn a missing or mistyped value into 0
 * or an empty string.
 */
#include "boot/timeline_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {
namespace {

using nlohmann::json;

constexpr double kLabelWidth = 190;  // lane names on the left
constexpr double kPlotWidth = 1400;
constexpr double kLaneHeight = 22;
constexpr double kTop = 40;  // title and time axis

// Replaces the characters that have a meaning in XML, so that names from the report can stand in
// element text without ending it early.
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
        out += c;
    }
  }
  return out;
}

// Keeps three decimals, so no nanosecond is lost in the text: 1234567 ns becomes "1234.567 us".
std::string Micro(uint64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f us", static_cast<double>(ns) / 1000.0);
  return text;
}

struct Bar {
  std::string css;    // the element's class: moment, list, callback, hook, ec, delay
  std::string label;  // drawn inside the bar when it fits
  std::string title;  // the tooltip
  uint64_t start_ns;
  uint64_t length_ns;
  int lane;
};

struct Lane {
  std::string name;
  std::string fill;
};

class Timeline {
 public:
  // The subtraction is unsigned, so end_ns must not lie before start_ns. An empty span becomes 1
  // ns, because X divides by it.
  Timeline(uint64_t start_ns, uint64_t end_ns)
      : start_(start_ns), span_(std::max<uint64_t>(end_ns - start_ns, 1)) {}

  int AddLane(std::string name, std::string fill) {
    lanes_.push_back({std::move(name), std::move(fill)});
    return static_cast<int>(lanes_.size()) - 1;
  }
  void Add(Bar bar) { bars_.push_back(std::move(bar)); }
  void Write(const std::string& heading, std::ostream& out) const;

 private:
  // Maps a time to a horizontal position. A time before the start is clamped to the left edge of
  // the plot instead of wrapping around. With a start of 1000 and a span of 2000, time 2000 lies
  // at 190 + 1400 * 1000 / 2000 = 890.
  double X(uint64_t ns) const {
    return kLabelWidth +
           kPlotWidth * static_cast<double>(ns - std::min(ns, start_)) / static_cast<double>(span_);
  }
  void WriteAxis(std::ostream& out, double bottom) const;

  uint64_t start_;
  uint64_t span_;
  std::vector<Lane> lanes_;
  std::vector<Bar> bars_;
};

void Timeline::WriteAxis(std::ostream& out, double bottom) const {
  constexpr int kTicks = 10;
  for (int i = 0; i <= kTicks; ++i) {
    // Multiplying before dividing keeps the ticks even in integer arithmetic. With a span of 1 ns,
    // the first ten ticks all fall on the start and only the last one on the end.
    const uint64_t at = start_ + span_ * i / kTicks;
    const double x = X(at);
    char line[256];
    std::snprintf(line, sizeof line,
                  "<line class=\"tick\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>"
                  "<text class=\"axis\" x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                  x, kTop - 6, x, bottom, x, kTop - 10, Micro(at - start_).c_str());
    out << line;
  }
}

void Timeline::Write(const std::string& heading, std::ostream& out) const {
  // Five lanes give 40 + 22 * 5 + 20 = 170; the last 20 are a bottom margin, which the axis lines
  // leave free.
  const double height = kTop + kLaneHeight * static_cast<double>(lanes_.size()) + 20;
  const double width = kLabelWidth + kPlotWidth + 60;
  char head[512];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"11\">\n",
                width, height, width, height);
  out << head;
  out << "<style>.tick{stroke:#ddd}.axis{fill:#555;text-anchor:middle;font-size:10px}"
         ".lane{fill:#222}.bar{stroke:#333;stroke-width:0.3}.in{fill:#000;font-size:10px}"
         "</style>\n";
  out << "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out << "<text x=\"8\" y=\"14\" font-size=\"13\">" << Escape(heading) << "</text>\n";
  WriteAxis(out, height - 20);
  for (size_t i = 0; i < lanes_.size(); ++i) {
    char line[256];
    std::snprintf(line, sizeof line, "<text class=\"lane\" x=\"8\" y=\"%.1f\">",
                  kTop + kLaneHeight * static_cast<double>(i) + 15);
    // The name goes straight to the stream, not through the fixed buffer, so its length does not
    // matter.
    out << line << Escape(lanes_[i].name) << "</text>\n";
  }
  for (const Bar& bar : bars_) {
    const double x = X(bar.start_ns);
    // An event too short to see still gets a bar one unit wide.
    const double w = std::max(X(bar.start_ns + bar.length_ns) - x, 1.0);
    // Offset 3 and a bar height of 22 - 6 = 16 leave 3 units free above and below each bar.
    const double y = kTop + kLaneHeight * bar.lane + 3;
    char rect[320];
    std::snprintf(rect, sizeof rect,
                  "<g class=\"%s\"><rect class=\"bar\" x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" "
                  "height=\"%.1f\" fill=\"%s\"/>",
                  bar.css.c_str(), x, y, w, kLaneHeight - 6, lanes_[bar.lane].fill.c_str());
    out << rect << "<title>" << Escape(bar.title) << "</title>";
    // Estimates 6 units for each byte of the unescaped label plus 4 for padding: a label of 10
    // bytes needs a bar at least 64 wide. A label that does not fit is left out, and the tooltip
    // still carries the details.
    if (w >= 6.0 * static_cast<double>(bar.label.size()) + 4) {
      char text[96];
      std::snprintf(text, sizeof text, "<text class=\"in\" x=\"%.2f\" y=\"%.1f\">", x + 2, y + 12);
      out << text << Escape(bar.label) << "</text>";
    }
    out << "</g>\n";
  }
  out << "</svg>\n";
}

// A negative number also reads as 0, since the conversion to unsigned would make it huge.
uint64_t U(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() && *it >= 0 ? it->get<uint64_t>() : 0;
}

std::string S(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// A hook is identified by its list and index, any other call by its name and TPL. A call without a
// "returned" member counts as returned.
std::string CallTitle(const json& call) {
  std::string what =
      S(call, "kind") == "hook"
          ? S(call, "list") + " #" + std::to_string(U(call, "index")) + " " + S(call, "name")
          : S(call, "name") + " (TPL " + std::to_string(U(call, "tpl")) + ")";
  return what + ": " + Micro(U(call, "sim_ns")) + " simulated, " + Micro(U(call, "host_ns")) +
         " host" + (call.value("returned", true) ? "" : ", never returned");
}

// Consecutive hooks of one list make one run of that list.
void AddListRuns(const json& calls, int lane, Timeline& timeline) {
  std::string list;
  uint64_t last_index = 0, start = 0, end = 0;
  // Closes the current run. An empty list name means that no run is open yet, so the first call
  // adds nothing.
  auto flush = [&] {
    if (!list.empty()) {
      timeline.Add({"list", list, list + ": " + Micro(end - start), start, end - start, lane});
    }
  };
  for (const json& call : calls) {
    if (S(call, "kind") != "hook") continue;
    const uint64_t from = U(call, "sim_start_ns"), to = from + U(call, "sim_ns");
    // An index that does not rise means that the same list was run again: indexes 0, 1, 2, 0 make
    // two runs, split before the second 0. The old run has to be flushed before its name and times
    // are overwritten.
    if (S(call, "list") != list || U(call, "index") <= last_index) {
      flush();
      list = S(call, "list");
      start = from;
      end = to;
    }
    last_index = U(call, "index");
    // A run lasts until its latest hook end, even when a later hook ends earlier.
    end = std::max(end, to);
  }
  // The last run has no following hook to close it.
  flush();
}

}  // namespace

void WriteTimelineSvg(const json& report, std::ostream& out) {
  const json timing = report.value("timing", json::object());
  const json moments = timing.value("moments", json::array());
  const json calls = timing.value("calls", json::array());
  // Time zero of the picture is the first moment's start. The end is the later of the boot's total
  // time and the last end of a moment.
  uint64_t start = moments.empty() ? 0 : U(moments.front(), "sim_start_ns");
  uint64_t end = start + U(timing, "sim_ns");
  for (const json& m : moments) end = std::max(end, U(m, "sim_start_ns") + U(m, "sim_ns"));

  Timeline timeline(start, end);
  const int moment_lane = timeline.AddLane("moments", "#cfe2f3");
  for (const json& m : moments) {
    timeline.Add({"moment", S(m, "name"), S(m, "name") + ": " + Micro(U(m, "sim_ns")),
                  U(m, "sim_start_ns"), U(m, "sim_ns"), moment_lane});
  }
  AddListRuns(calls, timeline.AddLane("hook lists", "#fce5cd"), timeline);
  // Starting at 0 keeps the callbacks lane even when the report has no calls.
  int deepest = 0;
  for (const json& call : calls) deepest = std::max<int>(deepest, call.value("depth", 0));
  std::vector<int> call_lanes;
  for (int depth = 0; depth <= deepest; ++depth) {
    call_lanes.push_back(
        timeline.AddLane(depth == 0 ? "callbacks" : "nested calls, depth " + std::to_string(depth),
                         depth % 2 == 0 ? "#d9ead3" : "#fff2cc"));
  }
  for (const json& call : calls) {
    const int depth = std::min(call.value("depth", 0), deepest);
    // Hooks appear here as single bars, in addition to their share of a run in the hook lists
    // lane. The kind doubles as the CSS class.
    timeline.Add({S(call, "kind"), S(call, "name"), CallTitle(call), U(call, "sim_start_ns"),
                  U(call, "sim_ns"), call_lanes[static_cast<size_t>(depth)]});
  }
  const int ec_lane = timeline.AddLane("EC transactions", "#ead1dc");
  for (const json& t : timing.value("ec_transactions", json::array())) {
    timeline.Add({"ec", S(t, "command"),
                  "EC command " + S(t, "command") + ": " + Micro(U(t, "sim_ns")) +
                      (t.value("completed", false) ? "" : ", not completed"),
                  U(t, "sim_start_ns"), U(t, "sim_ns"), ec_lane});
  }
  const int delay_lane = timeline.AddLane("delays", "#d0e0e3");
  for (const json& d : timing.value("delays", json::array())) {
    timeline.Add({"delay", S(d, "source"),
                  "delay on " + S(d, "source") + ": " + Micro(U(d, "sim_ns")) + ", " +
                      std::to_string(U(d, "reads")) + " reads",
                  U(d, "sim_start_ns"), U(d, "sim_ns"), delay_lane});
  }
  std::string heading = "Boot timeline of " + S(report, "machine") + ", boot " +
                        std::to_string(report.value("boot", 0)) + " (simulated time, " +
                        Micro(U(timing, "sim_ns")) + ")";
  timeline.Write(heading, out);
}

}  // namespace sim
