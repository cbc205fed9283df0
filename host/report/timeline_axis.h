// The time axis of the boot chart: simulated time across the plot's width, with the long waits
// (busy-wait delays, EC transactions polling a status port) cut out and each drawn as a narrow
// break, so that a boot whose waits dwarf its work still shows the work. Ticks fall on round
// times (1, 2 or 5 of a power of ten) and are labelled in us, ms or s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A stretch of simulated time, in nanoseconds from the start of the boot's clock.
struct TimeSpan {
  uint64_t start_ns = 0;
  uint64_t end_ns = 0;
  uint64_t length() const { return end_ns - start_ns; }
};

struct AxisTick {
  uint64_t ns = 0;
  double x = 0;
  std::string label;
};

class TimeAxis {
 public:
  static constexpr double kBreakWidth = 12;  // a cut wait on the plot
  static constexpr size_t kMaxBreaks = 24;

  // The axis from `start_ns` to `end_ns` on the plot from `left`, `width` wide. Of `waits`,
  // those long against the rest of the boot are cut out; overlapping waits count as one, waits
  // that only touch stay two (with a row's edge between them).
  TimeAxis(uint64_t start_ns, uint64_t end_ns, const std::vector<TimeSpan>& waits, double left,
           double width);

  double X(uint64_t ns) const;
  // The stretches cut out of the axis, in time order, none overlapping.
  const std::vector<TimeSpan>& cuts() const { return cuts_; }
  uint64_t cut_ns() const;
  // Round times in the drawn (not cut) parts, at least `spacing` pixels apart.
  std::vector<AxisTick> Ticks(double spacing) const;
  // Their step: the shortest round time that is `spacing` pixels long or more.
  uint64_t TickStep(double spacing) const;

 private:
  void ChooseCuts(const std::vector<TimeSpan>& waits);
  void LimitBreaks();

  uint64_t start_;
  uint64_t end_;
  double left_;
  double width_;
  std::vector<TimeSpan> cuts_;
  std::vector<uint64_t> cut_before_;  // time cut out before each cut begins
  double scale_ = 0;                  // pixels per nanosecond of drawn time
};

// A duration as the chart's narrow labels give it: three significant digits in us, ms or s
// ("0 us", "12.0 us", "1.23 ms", "9.83 s").
std::string ShortDuration(uint64_t ns);

// A point in time on a tick of `step_ns`: as many decimals as the step needs ("0", "250 us",
// "10.27 ms", "1.5 s").
std::string TickLabel(uint64_t ns, uint64_t step_ns);

}  // namespace sim
