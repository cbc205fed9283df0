// The PM-timer delay: its stop rule on the timer's readings, the counter wrap, and the port-0x80
// fallback without a timer port.
#include <vector>

#include "hw/pm_timer.h"
#include "hw_machine.h"

namespace hwtest {
namespace {

constexpr uint16_t kTimerPort = 0x808;

// The ticks between two readings of a 32-bit counter, across a wrap too.
uint32_t Elapsed(uint32_t start, uint32_t current) {
  return current - start;
}
uint64_t Microseconds(uint64_t ticks) {
  return ticks * 28u / 100u;
}

class PmTimerDelayTest : public MachineTest {
 protected:
  PmTimerDelayTest() {
    profile_.pm_timer.port = kTimerPort;
    profile_.pm_timer.width = 32;
  }

  std::vector<uint32_t> TimerReadings() const {
    std::vector<uint32_t> values;
    for (const sim::PortAccess& access : Accesses(kTimerPort, false)) {
      EXPECT_EQ(access.width, 4);
      values.push_back(access.value);
    }
    return values;
  }

  // Every reading after the start but the last is within the delay; the last is past it.
  void ExpectStoppedAtFirstReadingPast(uint64_t us) {
    const std::vector<uint32_t> values = TimerReadings();
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(trace().total(), values.size());
    for (size_t i = 1; i + 1 < values.size(); ++i) {
      EXPECT_LE(Microseconds(Elapsed(values[0], values[i])), us) << "reading " << i;
    }
    EXPECT_GT(Microseconds(Elapsed(values[0], values.back())), us);
  }

  // The delay ends at the first tick count that converts to more than `us`; one timer read
  // costs 1 us of machine time, so it overshoots that by up to two reads.
  void ExpectMachineTimeSpent(uint64_t before, uint64_t us) {
    const uint64_t ticks = ((us + 1) * 100 + 27) / 28;
    const double minimum_us = ticks * 1e6 / sim::PmTimer::kFrequencyHz;
    const double spent_us = (machine().TimeNs() - before) / 1000.0;
    EXPECT_GE(spent_us, minimum_us);
    EXPECT_LE(spent_us, minimum_us + 2.5);
  }
};

// A delay of 0 waits for 4 ticks, the first count that converts to 1 us.
TEST_F(PmTimerDelayTest, StopsAtTheFirstReadingPastTheRequestedTime) {
  for (uint64_t us : {0ull, 1ull, 1000ull, 2000ull}) {
    SCOPED_TRACE(testing::Message() << us << " us");
    Boot();
    const uint64_t before = machine().TimeNs();
    EXPECT_EQ(PmTimerDelay(us), EFI_SUCCESS);
    ExpectStoppedAtFirstReadingPast(us);
    ExpectMachineTimeSpent(before, us);
  }
}

TEST_F(PmTimerDelayTest, CountsAcrossTheCounterWrap) {
  Boot();
  const uint64_t ticks_before_wrap = (uint64_t{1} << 32) - 200;
  machine().Advance(ticks_before_wrap * sim::kNsPerSecond / sim::PmTimer::kFrequencyHz + 1);
  const uint64_t before = machine().TimeNs();
  PmTimerDelay(1000);
  const std::vector<uint32_t> values = TimerReadings();
  ASSERT_GE(values.size(), 2u);
  EXPECT_LT(values.back(), values[0]);  // the counter wrapped during the delay
  ExpectStoppedAtFirstReadingPast(1000);
  ExpectMachineTimeSpent(before, 1000);
}

// A 24-bit counter wraps every 4.7 s; a delay across its wrap still waits its whole time.
TEST_F(PmTimerDelayTest, CountsAcrossTheWrapOfA24BitCounter) {
  profile_.pm_timer.width = 24;
  Boot();
  machine().Advance(((uint64_t{1} << 24) - 200) * sim::kNsPerSecond / sim::PmTimer::kFrequencyHz);
  const uint64_t before = machine().TimeNs();
  PmTimerDelay(1000);
  const std::vector<uint32_t> values = TimerReadings();
  ASSERT_GE(values.size(), 2u);
  EXPECT_LT(values.back(), values[0]);
  ExpectMachineTimeSpent(before, 1000);
}

// A timer that never advances ends its wait after 65,536 equal readings and delays on port 0x80
// reads instead.
TEST_F(PmTimerDelayTest, AStuckTimerFallsBackToPort80) {
  profile_.pm_timer.stuck = true;
  Boot();
  EXPECT_EQ(PmTimerDelay(1000), EFI_SUCCESS);
  EXPECT_EQ(trace().reads(kTimerPort), 65537u);
  EXPECT_EQ(trace().reads(0x80), 500u);
}

TEST_F(PmTimerDelayTest, WithoutTimerPortReadsPort80OncePerTwoMicroseconds) {
  profile_.pm_timer.port = 0;
  struct Case {
    uint64_t us;
    uint64_t reads;
  } const cases[] = {{1000, 500}, {0, 0}, {1, 0}, {3, 1}, {2000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.us << " us");
    Boot();
    EXPECT_EQ(PmTimerDelay(c.us), EFI_SUCCESS);
    EXPECT_EQ(trace().reads(0x80), c.reads);
    EXPECT_EQ(trace().total(), c.reads);
  }
}

}  // namespace
}  // namespace hwtest
