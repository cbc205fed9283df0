/*
 * Sets up the counter's width and mask, restarts its carried reading, and gives byte access to the
 * register that holds its port.
 */
#include "machine/pm_timer.h"

namespace sim {

PmTimer::PmTimer(const SimClock& clock, const profile::PmTimer& timer)
    : clock_(clock),
      register_(timer.port),
      width_(timer.width == 24 ? 24 : 32),
      mask_(timer.stuck ? 0 : (uint64_t{1} << width_) - 1) {}

// ns * f / 10^9, exactly, in 64 bits; the reading carried forward starts here.
uint64_t PmTimer::TicksFromScratch(uint64_t ns) const {
  // Taking whole seconds out first keeps this product below 3.6 * 10^15. For 1000 ns it is
  // 3,579,545,000: 3 ticks, remainder 579,545,000.
  const uint64_t fraction = ns % kNsPerSecond * kFrequencyHz;
  reading_ns_ = ns;
  reading_ticks_ = ns / kNsPerSecond * kFrequencyHz + fraction / kNsPerSecond;
  reading_remainder_ = fraction % kNsPerSecond;
  return reading_ticks_;
}

uint8_t PmTimer::ReadRegister(unsigned offset) const {
  return static_cast<uint8_t>(register_ >> (8 * (offset % kRegisterSize)));
}

void PmTimer::WriteRegister(unsigned offset, uint8_t value) {
  const unsigned shift = 8 * (offset % kRegisterSize);
  register_ = (register_ & ~(uint32_t{0xFF} << shift)) | uint32_t{value} << shift;
}

}  // namespace sim
