// PCI configuration space: the legacy mechanism (address register at 0xCF8, data at
// 0xCFC..0xCFF) and the memory-mapped window (bus * 1 MiB + device * 32 KiB + function * 4 KiB +
// register). Functions the profile does not list read all ones and ignore writes. The
// configuration space of a present function is plain storage: writes are kept as written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "profile/profile.h"

namespace sim {

class PciBus {
 public:
  static constexpr uint32_t kEnable = 0x80000000;
  static constexpr uint64_t kWindowBase = 0xE0000000;
  static constexpr uint64_t kWindowSize = 256ull << 20;  // buses 0..255
  static constexpr size_t kConfigSize = 4096;

  explicit PciBus(const std::vector<profile::PciDevice>& devices);

  // Port 0xCF8: only doubleword accesses reach the address register.
  uint32_t address() const { return address_; }
  void WriteAddress(uint32_t value);
  // Port 0xCFC + lane, one byte.
  uint8_t ReadData(unsigned lane) const;
  void WriteData(unsigned lane, uint8_t value);
  // The memory-mapped window, by offset from its base; one byte.
  uint8_t ReadWindow(uint32_t offset) const;
  void WriteWindow(uint32_t offset, uint8_t value);

  // Direct access: bus, device, function, register.
  uint8_t Read8(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg) const;
  uint32_t Read32(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg) const;
  void Write8(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, uint8_t value);
  bool Present(uint8_t bus, uint8_t device, uint8_t function) const;

 private:
  using Config = std::array<uint8_t, kConfigSize>;
  static uint32_t Slot(uint8_t bus, uint8_t device, uint8_t function);
  int IndexOf(uint32_t slot) const;  // -1: no function there
  const Config* Find(uint32_t slot) const;

  uint32_t address_ = 0;
  // A machine has a few dozen functions: their slots in order, each with its index in configs_.
  struct SlotIndex {
    uint32_t slot;
    uint16_t index;
  };
  std::vector<Config> configs_;
  std::vector<SlotIndex> slots_;
};

}  // namespace sim
