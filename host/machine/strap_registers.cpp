/*
 * Packs eight strap levels into per-pin registers and gathers them back, keeping each level
 * through software writes.
 */
#include "machine/strap_registers.h"

namespace sim {

StrapRegisters::StrapRegisters(uint8_t straps) {
  for (unsigned i = 0; i < kCount; ++i) {
    // Straps 0x05 make registers 0 and 2 read 0xAC and the others 0x2C.
    registers_[i] = static_cast<uint8_t>(kControlPattern | ((straps >> i) & 1 ? kPinLevel : 0));
  }
}

void StrapRegisters::Write(unsigned index, uint8_t value) {
  uint8_t& reg = registers_[index % kCount];
  reg = static_cast<uint8_t>((reg & kPinLevel) | (value & ~kPinLevel));
}

uint8_t StrapRegisters::Levels() const {
  uint8_t levels = 0;
  for (unsigned i = 0; i < kCount; ++i) {
    if (registers_[i] & kPinLevel) levels = static_cast<uint8_t>(levels | 1u << i);
  }
  return levels;
}

}  // namespace sim
