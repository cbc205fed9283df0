// Whole waits answered in closed form. A status wait on the EC's command port reads a value that
// changes only when the EC's progress moves on, which the model ties to a known number of polls;
// a PM-timer delay reads a counter that follows from the clock alone. Either way the machine
// knows, before the first read, every value the driver's loop would read and where it stops; it
// makes the reads that change a device for real and the rest as runs of trace records, counts
// and time. Anything else (a port another device answers, a timer the loop could misread, a
// delay log that is full) is declined and the loop makes its reads one by one.
#include <algorithm>

#include "machine/machine.h"

namespace sim {

namespace {

static_assert(EmbeddedController::kAccessNs == Machine::kIoCostNs,
              "a run of status polls ends the EC's transaction after its last I/O cycle");

using Wide = unsigned __int128;

// Delays longer than this (about 12 days) are left to the loop, whose 64-bit tick arithmetic
// the closed form does not follow that far.
constexpr uint64_t kMaxAnsweredMicroseconds = uint64_t{1} << 40;
// Nor conversions with terms this large, so that the tick counts stay within 64 bits.
constexpr uint64_t kMaxConversionTerm = uint64_t{1} << 20;

uint64_t CeilDiv(Wide value, Wide divisor) {
  return static_cast<uint64_t>((value + divisor - 1) / divisor);
}

// The difference of two readings is exact when its mask is all ones from bit 0 and no wider
// than the counter: then a wrap of the counter is a wrap of the difference too.
bool DifferenceIsExact(uint32_t mask, uint64_t counter_mask) {
  return mask != 0 && (uint64_t{mask} & (uint64_t{mask} + 1)) == 0 && mask <= counter_mask;
}

}  // namespace

bool Machine::WaitPortBits(uint16_t port, uint8_t mask, uint8_t wanted, uint32_t max_reads,
                           uint8_t* last) {
  if (!answer_waits_ || max_reads == 0 || !IsEcStatusRead(port)) return false;
  uint64_t reads = 0;
  uint8_t value = 0;
  while (reads < max_reads) {
    value = In8(port);  // a poll that may move the EC on: made for real
    ++reads;
    if ((value & mask) == wanted) break;
    const uint64_t quiet =
        std::min<uint64_t>(ec_.present() ? ec_.QuietPolls() : UINT64_MAX, max_reads - reads);
    if (quiet == 0) continue;
    TraceReadRun(port, 1, quiet, [value](uint64_t) { return uint32_t{value}; });
    if (ec_.present()) ec_.SkipQuietPolls(quiet);
    reads += quiet;
  }
  *last = value;
  ++answered_status_waits_;
  return true;
}

// A running timer moves 3 or 4 ticks an I/O cycle: no difference is 0, and none is cut by a
// mask of this many bits or more, so the differences sum to the ticks between the first reading
// and the last.
static_assert(Machine::kIoCostNs * PmTimer::kFrequencyHz >= kNsPerSecond &&
                  Machine::kIoCostNs * PmTimer::kFrequencyHz < 0xFF * kNsPerSecond,
              "a few ticks per I/O cycle");
constexpr uint32_t kLeastRunningMask = 0xFF;

bool Machine::AnswersTimerDelay(const TimerDelay& delay) const {
  return answer_waits_ && IsPmTimerDoubleword(delay.port) && delay.multiplier != 0 &&
         delay.multiplier <= kMaxConversionTerm && delay.divisor != 0 &&
         delay.divisor <= kMaxConversionTerm && delay.stuck_readings != 0 &&
         delay.microseconds < kMaxAnsweredMicroseconds &&
         DifferenceIsExact(delay.difference_mask, pm_timer_.stuck() ? ~0u : pm_timer_.mask()) &&
         (pm_timer_.stuck() || delay.difference_mask >= kLeastRunningMask) &&
         delays_.records().size() < delays_.limit();
}

bool Machine::PmTimerDelay(const TimerDelay& delay, TimerDelayEnd* end) {
  if (!AnswersTimerDelay(delay)) return false;
  const uint64_t first_ns = clock_.ns;
  uint64_t later_reads = delay.stuck_readings;  // a stuck timer: 0 after 0 until the loop gives up
  TimerDelayEnd result{0, true};
  if (!pm_timer_.stuck()) {
    // The fewest ticks that convert to more than the delay, then the first reading that far on.
    const uint64_t needed =
        CeilDiv(Wide{delay.divisor} * (delay.microseconds + 1), delay.multiplier);
    const uint64_t start_ticks = PmTimer::TicksAt(first_ns);
    const uint64_t due_ns =
        CeilDiv(Wide{start_ticks + needed} * kNsPerSecond, PmTimer::kFrequencyHz);
    later_reads =
        due_ns <= first_ns ? 1 : std::max<uint64_t>(1, CeilDiv(due_ns - first_ns, kIoCostNs));
    result = {PmTimer::TicksAt(first_ns + later_reads * kIoCostNs) - start_ticks, false};
  }
  In32(delay.port);  // the first reading, which opens or extends a delay span
  const uint64_t run_ns = clock_.ns;
  TraceReadRun(delay.port, 4, later_reads,
               [this, run_ns](uint64_t i) { return pm_timer_.ReadingAt(run_ns + i * kIoCostNs); });
  last_delay_->end_ns = clock_.ns;
  last_delay_->reads += later_reads;
  *end = result;
  ++answered_timer_delays_;
  return true;
}

}  // namespace sim
