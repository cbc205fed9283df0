#include "report/timeline_axis.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

// A wait is cut when it is longer than this share of the boot's work (its time outside the waits
// of kMinCutNs and more), and longer than kMinCutNs: shorter ones are work at the scale of the
// rest, and a boot whose waits are short against its work keeps a plain linear axis.
constexpr uint64_t kCutShare = 20;
constexpr uint64_t kMinCutNs = 20'000;

// The spans clipped to [start, end], in time order, overlapping ones joined (spans that only
// touch stay apart: their caller split them where a row begins or ends).
std::vector<TimeSpan> Union(std::vector<TimeSpan> spans, uint64_t start, uint64_t end) {
  std::vector<TimeSpan> out;
  for (TimeSpan& s : spans) {
    s.start_ns = std::clamp(s.start_ns, start, end);
    s.end_ns = std::clamp(s.end_ns, s.start_ns, end);
  }
  std::sort(spans.begin(), spans.end(),
            [](const TimeSpan& a, const TimeSpan& b) { return a.start_ns < b.start_ns; });
  for (const TimeSpan& s : spans) {
    if (s.length() == 0) continue;
    if (!out.empty() && s.start_ns < out.back().end_ns) {
      out.back().end_ns = std::max(out.back().end_ns, s.end_ns);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

TimeAxis::TimeAxis(uint64_t start_ns, uint64_t end_ns, const std::vector<TimeSpan>& waits,
                   double left, double width)
    : start_(start_ns), end_(std::max(end_ns, start_ns)), left_(left), width_(width) {
  ChooseCuts(Union(waits, start_, end_));
  LimitBreaks();
  cut_before_.assign(1, 0);
  for (const TimeSpan& c : cuts_) cut_before_.push_back(cut_before_.back() + c.length());
  const uint64_t drawn = std::max<uint64_t>(end_ - start_ - cut_before_.back(), 1);
  const double plot = std::max(width_ - kBreakWidth * static_cast<double>(cuts_.size()), 1.0);
  scale_ = plot / static_cast<double>(drawn);
}

// Waits arrive in time order and apart, so the cuts are too.
void TimeAxis::ChooseCuts(const std::vector<TimeSpan>& waits) {
  uint64_t work = end_ - start_;
  for (const TimeSpan& w : waits) work -= w.length() > kMinCutNs ? w.length() : 0;
  const uint64_t threshold = std::max(kMinCutNs, work / kCutShare);
  for (const TimeSpan& w : waits) {
    if (w.length() > threshold) cuts_.push_back(w);
  }
}

// Too many breaks would eat the plot: the two closest are joined (with the work between them)
// until few enough are left.
void TimeAxis::LimitBreaks() {
  while (cuts_.size() > kMaxBreaks) {
    size_t closest = 0;
    for (size_t i = 1; i + 1 < cuts_.size(); ++i) {
      if (cuts_[i + 1].start_ns - cuts_[i].end_ns <
          cuts_[closest + 1].start_ns - cuts_[closest].end_ns) {
        closest = i;
      }
    }
    cuts_[closest].end_ns = cuts_[closest + 1].end_ns;
    cuts_.erase(cuts_.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
}

uint64_t TimeAxis::cut_ns() const {
  return cut_before_.back();
}

double TimeAxis::X(uint64_t ns) const {
  ns = std::clamp(ns, start_, end_);
  // Cuts that begin at or before ns.
  const size_t k = static_cast<size_t>(
      std::upper_bound(cuts_.begin(), cuts_.end(), ns,
                       [](uint64_t t, const TimeSpan& c) { return t < c.start_ns; }) -
      cuts_.begin());
  if (k > 0 && ns < cuts_[k - 1].end_ns) {
    const TimeSpan& c = cuts_[k - 1];
    const double before = scale_ * static_cast<double>(c.start_ns - start_ - cut_before_[k - 1]);
    const double into = static_cast<double>(ns - c.start_ns) / static_cast<double>(c.length());
    return left_ + before + kBreakWidth * (static_cast<double>(k - 1) + into);
  }
  return left_ + scale_ * static_cast<double>(ns - start_ - cut_before_[k]) +
         kBreakWidth * static_cast<double>(k);
}

uint64_t TimeAxis::TickStep(double spacing) const {
  constexpr uint64_t kLongest = 100'000'000'000'000;  // a day and more: beyond any boot
  for (uint64_t decade = 1; decade < kLongest; decade *= 10) {
    for (uint64_t m : {1, 2, 5}) {
      if (static_cast<double>(m * decade) * scale_ >= spacing) return m * decade;
    }
  }
  return kLongest;
}

std::vector<AxisTick> TimeAxis::Ticks(double spacing) const {
  const uint64_t step = TickStep(spacing);
  std::vector<AxisTick> ticks;
  uint64_t from = start_;
  for (size_t i = 0; i <= cuts_.size(); ++i) {
    const uint64_t to = i < cuts_.size() ? cuts_[i].start_ns : end_;
    const uint64_t first = (from - start_ + step - 1) / step * step;
    for (uint64_t t = first; t <= to - start_; t += step) {
      ticks.push_back({start_ + t, X(start_ + t), TickLabel(t, step)});
    }
    if (i < cuts_.size()) from = cuts_[i].end_ns;
  }
  return ticks;
}

std::string ShortDuration(uint64_t ns) {
  if (ns == 0) return "0 us";
  double value = static_cast<double>(ns) / 1e3;
  const char* unit = "us";
  if (ns >= 999'500'000) {
    value = static_cast<double>(ns) / 1e9;
    unit = "s";
  } else if (ns >= 999'500) {
    value = static_cast<double>(ns) / 1e6;
    unit = "ms";
  }
  const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

std::string TickLabel(uint64_t ns, uint64_t step_ns) {
  if (ns == 0) return "0";
  uint64_t unit_ns = 1'000;
  const char* unit = "us";
  if (ns >= 1'000'000'000) {
    unit_ns = 1'000'000'000;
    unit = "s";
  } else if (ns >= 1'000'000) {
    unit_ns = 1'000'000;
    unit = "ms";
  }
  int decimals = 0;
  for (uint64_t scaled = step_ns; scaled % unit_ns != 0 && decimals < 9; scaled *= 10) ++decimals;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f %s", decimals,
                static_cast<double>(ns) / static_cast<double>(unit_ns), unit);
  return text;
}

}  // namespace sim
