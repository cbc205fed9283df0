// The ACPI power-management timer: a free-running 24- or 32-bit counter at 3.579545 MHz, read
// from an I/O port that the chipset's power-management register 0x64 (memory-mapped at
// 0xFED80364) names. A stuck timer reads 0 for ever. The register is writable, as on hardware:
// writing it moves the timer.
#pragma once

#include <cstdint>

#include "profile/profile.h"
#include "machine/sim_clock.h"

namespace sim {

class PmTimer {
 public:
  static constexpr uint64_t kFrequencyHz = 3'579'545;
  static constexpr uint64_t kRegisterAddress = 0xFED80364;
  static constexpr unsigned kRegisterSize = 4;

  PmTimer(const SimClock& clock, const profile::PmTimer& timer);

  // The I/O port of the counter, 0 when there is none.
  uint16_t port() const { return static_cast<uint16_t>(register_); }
  unsigned width() const { return width_; }
  uint32_t Counter() const { return CounterAt(clock_.ns); }
  // The same, for the machine, which has the time at hand (`ns` is the clock's time).
  uint32_t CounterAt(uint64_t ns) const { return static_cast<uint32_t>(Ticks(ns) & mask_); }
  // The counter at `ns` worked out afresh, leaving the carried reading alone.
  uint32_t ReadingAt(uint64_t ns) const { return static_cast<uint32_t>(TicksAt(ns) & mask_); }
  // Ticks since power-on at `ns`, floor(ns * f / 10^9), before the counter's width is applied.
  static uint64_t TicksAt(uint64_t ns) {
    return ns / kNsPerSecond * kFrequencyHz + ns % kNsPerSecond * kFrequencyHz / kNsPerSecond;
  }
  bool stuck() const { return mask_ == 0; }
  uint64_t mask() const { return mask_; }
  // Byte `lane` (0..3) of the counter, as read from port() + lane.
  uint8_t ReadCounterByte(unsigned lane) const {
    return static_cast<uint8_t>(Counter() >> (8 * lane));
  }

  // The chipset register, one byte at offset 0..3.
  uint8_t ReadRegister(unsigned offset) const;
  void WriteRegister(unsigned offset, uint8_t value);

 private:
  // Ticks since power-on, floor(ns * f / 10^9). A delay loop reads the timer tens of thousands of
  // times, one I/O cycle apart, so the last reading is carried forward: its ticks and the part of
  // ns * f that is not yet a whole tick (below 10^9), advanced by the ticks and remainder of the
  // step since, which are worked out again only when the step changes.
  uint64_t Ticks(uint64_t ns) const {
    const uint64_t step = ns - reading_ns_;  // huge when time went back
    if (step != step_ns_) {
      if (step >= kNsPerSecond) return TicksFromScratch(ns);
      step_ns_ = step;
      step_ticks_ = step * kFrequencyHz / kNsPerSecond;
      step_remainder_ = step * kFrequencyHz % kNsPerSecond;
    }
    // Without a branch: whether the remainders carry a tick follows no pattern a predictor sees.
    const uint64_t remainder = reading_remainder_ + step_remainder_;
    const uint64_t carry = remainder >= kNsPerSecond ? 1 : 0;
    reading_ns_ = ns;
    reading_ticks_ += step_ticks_ + carry;
    reading_remainder_ = remainder - carry * kNsPerSecond;
    return reading_ticks_;
  }
  uint64_t TicksFromScratch(uint64_t ns) const;

  const SimClock& clock_;
  uint32_t register_ = 0;
  unsigned width_ = 32;
  uint64_t mask_ = 0xFFFFFFFF;  // 0 for a stuck timer, which reads 0 for ever
  mutable uint64_t reading_ns_ = 0;
  mutable uint64_t reading_ticks_ = 0;
  mutable uint64_t reading_remainder_ = 0;
  mutable uint64_t step_ns_ = 0;
  mutable uint64_t step_ticks_ = 0;
  mutable uint64_t step_remainder_ = 0;
};

}  // namespace sim
