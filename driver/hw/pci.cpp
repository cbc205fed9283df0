// PCI configuration reads through the legacy mechanism: address to 0xCF8, dword from 0xCFC.
#include "hw/pci.h"

#include "hw/port_io.h"

namespace {

constexpr UINT16 kConfigAddressPort = 0xCF8;
constexpr UINT16 kConfigDataPort = 0xCFC;
constexpr UINT32 kConfigEnable = 0x80000000;

// Bus 8 bits, device 5 bits, function 3 bits and the dword-aligned register, as the
// configuration address port takes them.
UINT32 ConfigAddress(UINT32 Address) {
  UINT32 Register = Address & 0xFC;
  UINT32 Function = (Address >> 8) & 0x07;
  UINT32 Device = (Address >> 16) & 0x1F;
  UINT32 Bus = (Address >> 24) & 0xFF;
  return kConfigEnable | (Bus << 16) | (Device << 11) | (Function << 8) | Register;
}

}  // namespace

UINT32 PciConfigRead32(UINT32 Address) {
  IoWrite32(kConfigAddressPort, ConfigAddress(Address));
  return IoRead32(kConfigDataPort);
}
