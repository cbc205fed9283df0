// The boot chart's time axis: which waits it cuts out, where it puts a time, and its ticks.
#include "report/timeline_axis.h"

#include <gtest/gtest.h>

namespace {

using sim::TimeAxis;
using sim::TimeSpan;

constexpr double kLeft = 300, kWidth = 960;

// `count` waits of `wait_ns` each, `work_ns` apart, after `work_ns` of work.
std::vector<TimeSpan> Waits(size_t count, uint64_t wait_ns, uint64_t work_ns) {
  std::vector<TimeSpan> waits;
  uint64_t t = work_ns;
  for (size_t i = 0; i < count; ++i, t += wait_ns + work_ns) waits.push_back({t, t + wait_ns});
  return waits;
}

struct AxisCase {
  const char* what;
  uint64_t end_ns;
  std::vector<TimeSpan> waits;
  size_t cuts;  // how many breaks the axis shows
};

const AxisCase kCases[] = {
    {"no waits", 24'718'700, {}, 0},
    // Fifteen 2 ms delays with 50 us of work between them: the work would be a sliver.
    {"delays dwarf the work", 15 * 2'050'000 + 50'000, Waits(15, 2'000'000, 50'000), 15},
    // Three 1 ms delays in 9.8 s of work stay on a linear axis.
    {"delays short against the work", 9'833'920'400, Waits(3, 1'000'000, 2'000'000'000), 0},
    // Short waits (an EC transaction's dozen polls) are work at any scale.
    {"short waits", 2'000'000, Waits(50, 12'000, 1'000), 0},
    {"more long waits than breaks", 200ull * 65'600'000, Waits(200, 65'536'000, 64'000),
     TimeAxis::kMaxBreaks},
};

TEST(TimeAxis, CutsLongWaitsOnlyAndDrawsTheBootAcrossThePlotInOrder) {
  for (const AxisCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const TimeAxis axis(0, c.end_ns, c.waits, kLeft, kWidth);
    EXPECT_EQ(axis.cuts().size(), c.cuts);
    EXPECT_DOUBLE_EQ(axis.X(0), kLeft);
    EXPECT_NEAR(axis.X(c.end_ns), kLeft + kWidth, 1e-6);
    EXPECT_NEAR(axis.X(c.end_ns + 1'000'000), kLeft + kWidth, 1e-6);  // clamped to the plot
    double last = kLeft;
    for (uint64_t t = 0; t <= c.end_ns; t += c.end_ns / 997) {
      EXPECT_GE(axis.X(t), last) << t;
      last = axis.X(t);
    }
    // Every long wait is inside a cut, and a cut is a narrow break whatever its length.
    for (const TimeSpan& w : c.waits) {
      if (c.cuts == 0) break;
      bool inside = false;
      for (const TimeSpan& cut : axis.cuts()) {
        inside |= cut.start_ns <= w.start_ns && w.end_ns <= cut.end_ns;
      }
      EXPECT_TRUE(inside) << w.start_ns;
    }
    for (const TimeSpan& cut : axis.cuts()) {
      EXPECT_NEAR(axis.X(cut.end_ns) - axis.X(cut.start_ns), TimeAxis::kBreakWidth, 1e-6);
    }
  }
}

TEST(TimeAxis, TheWorkBetweenCutWaitsKeepsItsWidth) {
  const TimeAxis axis(0, 15 * 2'050'000 + 50'000, Waits(15, 2'000'000, 50'000), kLeft, kWidth);
  // 16 stretches of 50 us of work share what the breaks leave.
  const double expected = (kWidth - 15 * TimeAxis::kBreakWidth) / 16;
  EXPECT_NEAR(axis.X(50'000) - axis.X(0), expected, 1e-6);
  EXPECT_NEAR(axis.X(2'100'000) - axis.X(2'050'000), expected, 1e-6);
}

TEST(TimeAxis, TicksFallOnRoundTimesAFewTensOfPixelsApart) {
  for (const AxisCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const TimeAxis axis(0, c.end_ns, c.waits, kLeft, kWidth);
    const std::vector<sim::AxisTick> ticks = axis.Ticks(90);
    ASSERT_GE(ticks.size(), 1u);
    EXPECT_EQ(ticks.front().ns, 0u);
    EXPECT_EQ(ticks.front().label, "0");
    // The step is 1, 2 or 5 times a power of ten, at least the spacing wide where nothing is cut
    // between two ticks, and every tick is on it.
    const uint64_t step = axis.TickStep(90);
    uint64_t mantissa = step;
    while (mantissa % 10 == 0) mantissa /= 10;
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << step;
    for (size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(ticks[i].ns % step, 0u) << ticks[i].ns;
      if (i > 0 && ticks[i].ns - ticks[i - 1].ns == step) {
        EXPECT_GE(ticks[i].x - ticks[i - 1].x, 90 - 1e-6);
        EXPECT_LT(ticks[i].x - ticks[i - 1].x, 5 * 90);
      }
      EXPECT_GE(ticks[i].x, kLeft);
      EXPECT_LE(ticks[i].x, kLeft + kWidth + 1e-6);
    }
  }
}

TEST(TimeAxis, ShortDurationsAndTickLabelsReadAsAPersonWritesThem) {
  const std::pair<uint64_t, const char*> durations[] = {
      {0, "0 us"},
      {1'700, "1.70 us"},
      {23'000, "23.0 us"},
      {380'000, "380 us"},
      {999'600, "1.00 ms"},
      {25'543'800, "25.5 ms"},
      {3'400'600, "3.40 ms"},
      {9'833'920'400, "9.83 s"},
      {999'999'999, "1.00 s"},
  };
  for (const auto& [ns, text] : durations) EXPECT_EQ(sim::ShortDuration(ns), text) << ns;
  struct TickCase {
    uint64_t ns, step;
    const char* text;
  };
  const TickCase ticks[] = {
      {0, 500'000, "0"},
      {500'000, 500'000, "500 us"},
      {13'000'000, 500'000, "13.0 ms"},
      {10'270'000, 10'000, "10.27 ms"},
      {1'500'000'000, 500'000'000, "1.5 s"},
      {4'000'000'000, 1'000'000'000, "4 s"},
      {2'500, 500, "2.5 us"},
  };
  for (const TickCase& t : ticks) EXPECT_EQ(sim::TickLabel(t.ns, t.step), t.text) << t.ns;
}

}  // namespace
