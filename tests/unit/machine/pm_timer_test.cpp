#include <gtest/gtest.h>

#include "ec_host.h"

namespace {

using sim::Machine;
using sim_test::SmallProfile;

profile::Profile TimerProfile(uint16_t port, uint8_t width) {
  profile::Profile profile = SmallProfile();
  profile.pm_timer = {port, width};
  return profile;
}

TEST(PmTimer, ChipsetRegisterNamesThePort) {
  Machine machine(TimerProfile(0x808, 24));
  EXPECT_EQ(machine.Read16(0xFED80364), 0x0808);
  EXPECT_EQ(machine.Read32(0xFED80364), 0x00000808u);

  Machine none(TimerProfile(0, 24));
  EXPECT_EQ(none.Read16(0xFED80364), 0);
  EXPECT_EQ(none.In32(0x808), 0xFFFFFFFFu);

  machine.Write16(0xFED80364, 0x0408);  // the chipset moves the timer
  machine.Advance(sim::kNsPerSecond);
  EXPECT_EQ(machine.In32(0x808), 0xFFFFFFFFu);
  EXPECT_NE(machine.In32(0x408), 0xFFFFFFFFu);
}

TEST(PmTimer, RunsAt3579545Hz) {
  Machine machine(TimerProfile(0x808, 32));
  EXPECT_EQ(machine.In32(0x808), 0u);
  const uint32_t after_read = machine.In32(0x808);  // one I/O access later: 1 us
  EXPECT_EQ(after_read, 3u);
  machine.Advance(sim::kNsPerSecond - machine.TimeNs());
  EXPECT_EQ(machine.In32(0x808), 3579545u);
}

TEST(PmTimer, WrapsAtItsWidth) {
  struct Case {
    uint8_t width;
    uint64_t seconds;
    uint32_t expected;
  };
  // 5 s = 17,897,725 ticks; 1200 s = 4,295,454,000 ticks.
  for (const Case c : {Case{24, 5, 17897725u - (1u << 24)},
                       Case{32, 1200, static_cast<uint32_t>(4295454000ull - (1ull << 32))}}) {
    Machine machine(TimerProfile(0x808, c.width));
    machine.Advance(c.seconds * sim::kNsPerSecond);
    EXPECT_EQ(machine.pm_timer().Counter(), c.expected) << int(c.width);
    EXPECT_EQ(machine.In32(0x808), c.expected) << int(c.width);
  }
  Machine narrow(TimerProfile(0x808, 24));
  narrow.Advance(4 * sim::kNsPerSecond);
  EXPECT_EQ(narrow.In8(0x80B), 0);  // a 24-bit counter's top byte
}

// The counter carries its last reading forward; after any mix of steps (single I/O cycles, odd
// gaps, jumps of more than a second) it still reads floor(ns * f / 10^9), bytes and doubleword.
TEST(PmTimer, CounterStaysExactOverManySteps) {
  Machine machine(TimerProfile(0x808, 32));
  const auto exact = [&machine] {
    const unsigned __int128 ticks = static_cast<unsigned __int128>(machine.TimeNs()) *
                                    sim::PmTimer::kFrequencyHz / sim::kNsPerSecond;
    return static_cast<uint32_t>(ticks);
  };
  const uint64_t steps[] = {0, 1, 279, 280, 999, 7'777, 999'999'999, 1'000'000'000, 3'000'000'001};
  for (int round = 0; round < 50; ++round) {
    for (const uint64_t step : steps) {
      machine.Advance(step + static_cast<uint64_t>(round) * 13);
      const uint32_t expected = exact();
      ASSERT_EQ(machine.pm_timer().Counter(), expected) << machine.TimeNs();
      ASSERT_EQ(machine.In8(0x809), (expected >> 8) & 0xFF) << machine.TimeNs();
      const uint32_t after_byte = exact();  // one I/O cycle later
      ASSERT_EQ(machine.In32(0x808), after_byte) << machine.TimeNs();
    }
  }
}

TEST(PmTimer, DelayLoopOfADriverEnds) {
  // The elapsed-ticks loop a driver runs: 1000 us needs 3580 ticks.
  Machine machine(TimerProfile(0x808, 24));
  const uint32_t start = machine.In32(0x808);
  uint32_t reads = 0;
  for (;;) {
    const uint32_t now = machine.In32(0x808);
    ++reads;
    if ((now - start) * 28 / 100 > 1000) break;
    ASSERT_LT(reads, 2000u);
  }
  EXPECT_NEAR(machine.TimeNs(), 1'000'000, 2'000);
}

// A delay is seen as a run of back-to-back reads of its source: the PM timer or port 0x80. Any
// pause longer than a few accesses, or a change of source, starts the next one.
TEST(PmTimer, BackToBackTimerOrPort80ReadsAreOneDelay) {
  Machine machine(TimerProfile(0x808, 32));
  for (int i = 0; i < 10; ++i) machine.In32(0x808);
  machine.Advance(50'000);  // something else runs for 50 us
  for (int i = 0; i < 3; ++i) machine.In32(0x808);
  for (int i = 0; i < 4; ++i) machine.In8(0x80);
  machine.In8(0x70);  // a CMOS access between two port-0x80 reads does not split them
  machine.In8(0x80);

  const std::vector<sim::DelaySpan>& spans = machine.delays().records();
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].kind, sim::DelaySpan::kPmTimer);
  EXPECT_EQ(spans[0].start_ns, 0u);
  EXPECT_EQ(spans[0].end_ns, 10'000u);
  EXPECT_EQ(spans[0].reads, 10u);
  EXPECT_EQ(spans[1].kind, sim::DelaySpan::kPmTimer);
  EXPECT_EQ(spans[1].start_ns, 60'000u);
  EXPECT_EQ(spans[1].end_ns, 63'000u);
  EXPECT_EQ(spans[2].kind, sim::DelaySpan::kPort80);
  EXPECT_EQ(spans[2].start_ns, 63'000u);
  EXPECT_EQ(spans[2].end_ns, 69'000u);
  EXPECT_EQ(spans[2].reads, 5u);
}

}  // namespace
