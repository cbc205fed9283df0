// The eight board-strap pin registers at 0xFED801B2..0xFED801B9, one byte each. Bit 7 is the
// pin's level (read-only); bits 0..6 are the pin's control bits, which start at a fixed
// non-zero pattern and are writable.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

class StrapRegisters {
 public:
  static constexpr uint64_t kBase = 0xFED801B2;
  static constexpr unsigned kCount = 8;
  static constexpr uint8_t kPinLevel = 0x80;
  static constexpr uint8_t kControlPattern = 0x2C;  // input enabled, pull-up, debounce

  explicit StrapRegisters(uint8_t straps);

  uint8_t Read(unsigned index) const { return registers_[index % kCount]; }
  // A write from software: the pin level stays.
  void Write(unsigned index, uint8_t value);
  // Tests: any raw value, pin level included.
  void SetRaw(unsigned index, uint8_t value) { registers_[index % kCount] = value; }
  // The eight pin levels as one byte, bit i from register i.
  uint8_t Levels() const;

 private:
  std::array<uint8_t, kCount> registers_{};
};

}  // namespace sim
