/*
 * Keeps 4096 configuration bytes for each listed function and leads both access mechanisms to that
 * one store. The data port takes bus, device and function from the latched address, the window
 * takes them from the offset, and both end in Read8 or Write8, which look the slot up by binary
 * search. The slot table is built once by the constructor; afterwards only the stored bytes and
 * address_ change.
 */
#include "machine/pci_bus.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint32_t kAddressMask = 0x80FFFFFC;  // enable, bus, device, function, dword register
}  // namespace

// Masks device to five bits and function to three, so callers may pass an address merely shifted
// and cut to a byte. Bus 0, device 0x14, function 3 gives 0xA3.
uint32_t PciBus::Slot(uint8_t bus, uint8_t device, uint8_t function) {
  return (uint32_t{bus} << 8) | (uint32_t{device} & 0x1F) << 3 | (function & 0x07);
}

PciBus::PciBus(const std::vector<profile::PciDevice>& devices) {
  configs_.reserve(devices.size());
  slots_.reserve(devices.size());
  for (const profile::PciDevice& device : devices) {
    const uint32_t slot = Slot(device.bus, device.device, device.function);
    // Inserting at the lower bound keeps slots_ sorted, which the search in IndexOf relies on;
    // configs_ only grows at its end, so indexes already handed out stay right.
    auto at = std::lower_bound(slots_.begin(), slots_.end(), slot,
                               [](const SlotIndex& s, uint32_t wanted) { return s.slot < wanted; });
    if (at == slots_.end() || at->slot != slot) {
      configs_.emplace_back();
      at = slots_.insert(at, {slot, static_cast<uint16_t>(configs_.size() - 1)});
    }
    Config& config = configs_[at->index];
    // A function listed twice reuses its entry, and clearing it first leaves nothing of the
    // earlier listing. A short profile image is padded with zeros, a long one cut.
    config.fill(0);
    std::copy_n(device.config.begin(), std::min(device.config.size(), config.size()),
                config.begin());
  }
}

int PciBus::IndexOf(uint32_t slot) const {
  const auto at =
      std::lower_bound(slots_.begin(), slots_.end(), slot,
                       [](const SlotIndex& s, uint32_t wanted) { return s.slot < wanted; });
  return at == slots_.end() || at->slot != slot ? -1 : at->index;
}

const PciBus::Config* PciBus::Find(uint32_t slot) const {
  const int index = IndexOf(slot);
  return index < 0 ? nullptr : &configs_[static_cast<size_t>(index)];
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
    // Each byte wraps on its own: register 0xFFE reads 0xFFE, 0xFFF, 0 and 1. An absent function
    // gives 0xFFFFFFFF.
    value |= uint32_t{Read8(bus, device, function, static_cast<uint16_t>(reg + i))} << (8 * i);
  }
  return value;
}

void PciBus::Write8(uint8_t bus, uint8_t device, uint8_t function, uint16_t reg, uint8_t value) {
  const int index = IndexOf(Slot(bus, device, function));
  if (index >= 0) configs_[static_cast<size_t>(index)][reg % kConfigSize] = value;
}

void PciBus::WriteAddress(uint32_t value) {
  address_ = value & kAddressMask;
}

uint8_t PciBus::ReadData(unsigned lane) const {
  if ((address_ & kEnable) == 0) return 0xFF;
  // Address 0x8000A304 with lane 2 reaches bus 0, device 0x14, function 3, register 0x06; Slot
  // drops the neighbouring bits left by the shifts.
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
  // Offset 0xA3006 is again device 0x14, function 3, register 0x06. Twelve register bits reach the
  // whole space, where the port pair reaches only the first 256 bytes.
  return Read8(static_cast<uint8_t>(offset >> 20), static_cast<uint8_t>(offset >> 15),
               static_cast<uint8_t>(offset >> 12), static_cast<uint16_t>(offset & 0xFFF));
}

void PciBus::WriteWindow(uint32_t offset, uint8_t value) {
  Write8(static_cast<uint8_t>(offset >> 20), static_cast<uint8_t>(offset >> 15),
         static_cast<uint8_t>(offset >> 12), static_cast<uint16_t>(offset & 0xFFF), value);
}

}  // namespace sim
