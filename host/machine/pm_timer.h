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
  uint32_t Counter() const;
  // Byte `lane` (0..3) of the counter, as read from port() + lane.
  uint8_t ReadCounterByte(unsigned lane) const {
    return static_cast<uint8_t>(Counter() >> (8 * lane));
  }

  // The chipset register, one byte at offset 0..3.
  uint8_t ReadRegister(unsigned offset) const;
  void WriteRegister(unsigned offset, uint8_t value);

 private:
  const SimClock& clock_;
  uint32_t register_ = 0;
  unsigned width_ = 32;
  bool stuck_ = false;
};

}  // namespace sim
