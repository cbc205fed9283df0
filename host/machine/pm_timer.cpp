#include "machine/pm_timer.h"

namespace sim {

PmTimer::PmTimer(const SimClock& clock, const profile::PmTimer& timer)
    : clock_(clock),
      register_(timer.port),
      width_(timer.width == 24 ? 24 : 32),
      stuck_(timer.stuck) {}

uint32_t PmTimer::Counter() const {
  if (stuck_) return 0;
  // ns * f / 10^9, exactly, in 64 bits (a delay loop reads the timer tens of thousands of times).
  const uint64_t ticks = clock_.ns / kNsPerSecond * kFrequencyHz +
                         clock_.ns % kNsPerSecond * kFrequencyHz / kNsPerSecond;
  const uint64_t mask = (uint64_t{1} << width_) - 1;
  return static_cast<uint32_t>(ticks & mask);
}

uint8_t PmTimer::ReadRegister(unsigned offset) const {
  return static_cast<uint8_t>(register_ >> (8 * (offset % kRegisterSize)));
}

void PmTimer::WriteRegister(unsigned offset, uint8_t value) {
  const unsigned shift = 8 * (offset % kRegisterSize);
  register_ = (register_ & ~(uint32_t{0xFF} << shift)) | uint32_t{value} << shift;
}

}  // namespace sim
