#include "report/timeline_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {
namespace {

constexpr double kLabelWidth = 190;  // lane names on the left
constexpr double kPlotWidth = 1400;
constexpr double kLaneHeight = 22;
constexpr double kTop = 40;  // title and time axis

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
  Timeline(uint64_t start_ns, uint64_t end_ns)
      : start_(start_ns), span_(std::max<uint64_t>(end_ns - start_ns, 1)) {}

  int AddLane(std::string name, std::string fill) {
    lanes_.push_back({std::move(name), std::move(fill)});
    return static_cast<int>(lanes_.size()) - 1;
  }
  void Add(Bar bar) { bars_.push_back(std::move(bar)); }
  void Write(const std::string& heading, std::ostream& out) const;

 private:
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
    out << line << Escape(lanes_[i].name) << "</text>\n";
  }
  for (const Bar& bar : bars_) {
    const double x = X(bar.start_ns);
    const double w = std::max(X(bar.start_ns + bar.length_ns) - x, 1.0);
    const double y = kTop + kLaneHeight * bar.lane + 3;
    char rect[320];
    std::snprintf(rect, sizeof rect,
                  "<g class=\"%s\"><rect class=\"bar\" x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" "
                  "height=\"%.1f\" fill=\"%s\"/>",
                  bar.css.c_str(), x, y, w, kLaneHeight - 6, lanes_[bar.lane].fill.c_str());
    out << rect << "<title>" << Escape(bar.title) << "</title>";
    if (w >= 6.0 * static_cast<double>(bar.label.size()) + 4) {
      char text[96];
      std::snprintf(text, sizeof text, "<text class=\"in\" x=\"%.2f\" y=\"%.1f\">", x + 2, y + 12);
      out << text << Escape(bar.label) << "</text>";
    }
    out << "</g>\n";
  }
  out << "</svg>\n";
}

std::string CallTitle(const TraceRecord& call, bool host_time) {
  std::string what = call.kind == TraceRecord::kHook
                         ? call.list + " #" + std::to_string(call.index) + " " + call.name
                         : call.name + " (TPL " + std::to_string(call.tpl) + ")";
  what += ": " + Micro(call.sim_end_ns - call.sim_start_ns) + " simulated";
  if (host_time) what += ", " + Micro(call.host_ns) + " host";
  return what + (call.returned ? "" : ", never returned");
}

// Consecutive hooks of one list make one run of that list.
void AddListRuns(const std::vector<TraceRecord>& calls, int lane, Timeline& timeline) {
  std::string list;
  uint64_t last_index = 0, start = 0, end = 0;
  auto flush = [&] {
    if (!list.empty()) {
      timeline.Add({"list", list, list + ": " + Micro(end - start), start, end - start, lane});
    }
  };
  for (const TraceRecord& call : calls) {
    if (call.kind != TraceRecord::kHook) continue;
    const uint64_t from = call.sim_start_ns, to = call.sim_end_ns;
    if (call.list != list || static_cast<uint64_t>(call.index) <= last_index) {
      flush();
      list = call.list;
      start = from;
      end = to;
    }
    last_index = static_cast<uint64_t>(call.index);
    end = std::max(end, to);
  }
  flush();
}

}  // namespace

void WriteTimelineSvg(const BootRecord& r, std::ostream& out, bool host_times) {
  const std::vector<MomentSpan>& moments = r.moments;
  const uint64_t start = moments.empty() ? 0 : moments.front().sim_start_ns;
  uint64_t end = start + r.sim_ns;
  for (const MomentSpan& m : moments) end = std::max(end, m.sim_end_ns);

  Timeline timeline(start, end);
  const int moment_lane = timeline.AddLane("moments", "#cfe2f3");
  for (const MomentSpan& m : moments) {
    const uint64_t length = m.sim_end_ns - m.sim_start_ns;
    timeline.Add(
        {"moment", m.name, m.name + ": " + Micro(length), m.sim_start_ns, length, moment_lane});
  }
  AddListRuns(r.calls, timeline.AddLane("hook lists", "#fce5cd"), timeline);
  int deepest = 0;
  for (const TraceRecord& call : r.calls) deepest = std::max(deepest, call.depth);
  std::vector<int> call_lanes;
  for (int depth = 0; depth <= deepest; ++depth) {
    call_lanes.push_back(
        timeline.AddLane(depth == 0 ? "callbacks" : "nested calls, depth " + std::to_string(depth),
                         depth % 2 == 0 ? "#d9ead3" : "#fff2cc"));
  }
  for (const TraceRecord& call : r.calls) {
    const int depth = std::clamp(call.depth, 0, deepest);
    timeline.Add({call.kind == TraceRecord::kHook ? "hook" : "callback", call.name,
                  CallTitle(call, host_times), call.sim_start_ns,
                  call.sim_end_ns - call.sim_start_ns, call_lanes[static_cast<size_t>(depth)]});
  }
  const int ec_lane = timeline.AddLane("EC transactions", "#ead1dc");
  for (const EcTransaction& t : r.ec.transactions) {
    const std::string command = HexByte(t.command);
    timeline.Add({"ec", command,
                  "EC command " + command + ": " + Micro(t.end_ns - t.time_ns) +
                      (t.completed ? "" : ", not completed"),
                  t.time_ns, t.end_ns - t.time_ns, ec_lane});
  }
  const int delay_lane = timeline.AddLane("delays", "#d0e0e3");
  for (const DelaySpan& d : r.delays) {
    const std::string source = d.kind == DelaySpan::kPmTimer ? "pm-timer" : "port-80";
    timeline.Add({"delay", source,
                  "delay on " + source + ": " + Micro(d.end_ns - d.start_ns) + ", " +
                      std::to_string(d.reads) + " reads",
                  d.start_ns, d.end_ns - d.start_ns, delay_lane});
  }
  std::string heading = "Boot timeline of " + r.machine + ", boot " + std::to_string(r.boot) +
                        " (simulated time, " + Micro(r.sim_ns) + ")";
  timeline.Write(heading, out);
}

}  // namespace sim
