#include "machine/pci_bus.h"

#include <algorithm>

namespace sim {

namespace {
constexpr size_t kSlotCount = 256 * 32 * 8;
constexpr uint32_t kAddressMask = 0x80FFFFFC;  // enable, bus, device, function, dword register
}  // namespace

uint32_t PciBus::Slot(uint8_t bus, uint8_t device, uint8_t function) {
  return (uint32_t{bus} << 8) | (uint32_t{device} & 0x1F) << 3 | (function & 0x07);
}

PciBus::PciBus(const std::vector<profile::PciDevice>& devices) : slot_to_config_(kSlotCount, 0) {
  configs_.reserve(devices.size());
  for (const profile::PciDevice& device : devices) {
    const uint32_t slot = Slot(device.bus, device.device, device.function);
    if (slot_to_config_[slot] == 0) {
      configs_.emplace_back();
      slot_to_config_[slot] = static_cast<uint16_t>(configs_.size());
    }
    Config& config = configs_[slot_to_config_[slot] - 1];
    config.fill(0);
    std::copy_n(device.config.begin(), std::min(device.config.size(), config.size()),
                config.begin());
  }
}

const PciBus::Config* PciBus::Find(uint32_t slot) const {
  const uint16_t index = slot_to_config_[slot];
  return index == 0 ? nullptr : &configs_[index - 1];
}

bool PciBus::Present(uint8_t bus, uint8_t device, uint8_t function) const {
  return Find(Slot(bus, device, function)) != nullptr;
}

uint8_t PciBus::Read8(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg) const {
  const Config* config = Find(Slot(bus, device, function));
  return config == nullptr ? 0xFF : (*config)[reg % kConfigSize];
}

uint32_t PciBus::Read32(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg) const {
  uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) {
    value |= uint32_t{Read8(bus, device, function, static_cast<uint16_t>(reg + i))} << (8 * i);
  }
  return value;
}

void PciBus::Write8(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, uint8_t value) {
  const uint16_t index = slot_to_config_[Slot(bus, device, function)];
  if (index != 0) configs_[index - 1][reg % kConfigSize] = value;
}

void PciBus::WriteAddress(uint32_t value) {
  address_ = value & kAddressMask;
}

uint8_t PciBus::ReadData(unsigned lane) const {
  if ((address_ & kEnable) == 0) return 0xFF;
  return Read8(static_cast<uint8_t>(address_ >> 16), static_cast<uint8_t>(address_ >> 11),
               static_cast<uint8_t>(address_ >> 8),
               static_cast<uint16_t>((address_ & 0xFC) + (lane & 3)));
}

void PciBus::WriteData(unsigned lane, uint8_t value) {
  if ((address_ & kEnable) == 0) return;
  Write8(static_cast<uint8_t>(address_ >> 16), static_cast<uint8_t>(address_ >> 11),
         static_cast<uint8_t>(address_ >> 8), static_cast<uint16_t>((address_ & 0xFC) + (lane & 3)),
         value);
}

uint8_t PciBus::ReadWindow(uint32_t offset) const {
  return Read8(static_cast<uint8_t>(offset >> 20), static_cast<uint8_t>(offset >> 15),
               static_cast<uint8_t>(offset >> 12), static_cast<uint16_t>(offset & 0xFFF));
}

void PciBus::WriteWindow(uint32_t offset, uint8_t value) {
  Write8(static_cast<uint8_t>(offset >> 20), static_cast<uint8_t>(offset >> 15),
         static_cast<uint8_t>(offset >> 12), static_cast<uint16_t>(offset & 0xFFF), value);
}

}  // namespace sim
