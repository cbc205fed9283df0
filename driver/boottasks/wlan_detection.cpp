// The WLAN card behind the PCI-to-PCI bridge at bus 0, device 3, function 1, read through the
// memory-mapped configuration window once per driver lifetime, and the Bluetooth function of
// combo cards that the table below knows.
#include "boottasks/module_detection.h"
#include "boottasks/module_detection_state.h"
#include "lib/memory.h"
#include "platform/arch.h"

namespace {

constexpr UINT64 kPciWindow = 0xE0000000;
constexpr UINT8 kBridgeDevice = 3;
constexpr UINT8 kBridgeFunction = 1;
constexpr UINT16 kSecondaryBusRegister = 0x19;

UINT64 ConfigAddress(UINT8 Bus, UINT8 Device, UINT8 Function, UINT16 Register) {
  return kPciWindow + (UINT64)Bus * 0x100000 + (UINT64)Device * 0x8000 + (UINT64)Function * 0x1000 +
         Register;
}

struct WLAN_BLUETOOTH_ROW {
  WLAN_PCI_IDS Card;
  USB_MODULE_ID Bluetooth;  // idVendor in the low half, idProduct in the high half
};

constexpr USB_MODULE_ID UsbId(UINT16 Vendor, UINT16 Product) {
  return (USB_MODULE_ID)Vendor | ((USB_MODULE_ID)Product << 16);
}

// The Bluetooth function of known combo WLAN cards. The last row never matches: IDs with
// vendor 0xFFFF are not looked up.
constexpr WLAN_BLUETOOTH_ROW kWlanBluetoothTable[] = {
    {{0x10EC, 0xB723, 0x7E51, 0x2231}, UsbId(0x0BDA, 0xB001)},
    {{0x168C, 0x0036, 0x7E51, 0x217F}, UsbId(0x0CF3, 0x3121)},
    {{0x14E4, 0x43B1, 0x7E51, 0x2154}, UsbId(0x0A5C, 0x21FB)},
    {{0x14E4, 0x4365, 0x7E51, 0x2230}, UsbId(0x0A5C, 0x216C)},
    {{0x14E4, 0x4365, 0x7E51, 0x22D3}, UsbId(0x0A5C, 0x216C)},
    {{0x14E4, 0x4365, 0x7E51, 0x2232}, UsbId(0x0A5C, 0x216D)},
    {{0x14E4, 0x4365, 0x7E51, 0x22D4}, UsbId(0x0A5C, 0x216D)},
    {{0x8086, 0x08B3, 0x8086, 0x0070}, UsbId(0x8087, 0x07DC)},
    {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, UsbId(0x0000, 0x0000)},
};

BOOLEAN IsCached(const WLAN_PCI_IDS& Ids) {
  return Ids.VendorId != 0 || Ids.DeviceId != 0 || Ids.SubsystemVendorId != 0 ||
         Ids.SubsystemId != 0;
}

VOID ReadWlanCard(WLAN_PCI_IDS* Ids) {
  if (ArchMmioRead32(ConfigAddress(0, kBridgeDevice, kBridgeFunction, 0)) == 0xFFFFFFFF) {
    Ids->VendorId = Ids->DeviceId = Ids->SubsystemVendorId = Ids->SubsystemId = WLAN_NO_CARD;
    return;
  }
  UINT8 Bus =
      ArchMmioRead8(ConfigAddress(0, kBridgeDevice, kBridgeFunction, kSecondaryBusRegister));
  Ids->VendorId = ArchMmioRead16(ConfigAddress(Bus, 0, 0, 0x00));
  Ids->DeviceId = ArchMmioRead16(ConfigAddress(Bus, 0, 0, 0x02));
  Ids->SubsystemVendorId = ArchMmioRead16(ConfigAddress(Bus, 0, 0, 0x2C));
  Ids->SubsystemId = ArchMmioRead16(ConfigAddress(Bus, 0, 0, 0x2E));
}

}  // namespace

VOID LookupWlanBluetoothId(VOID) {
  const WLAN_PCI_IDS& Card = gModuleDetection.Wlan;
  if (Card.VendorId == WLAN_NO_CARD) {
    return;
  }
  for (const WLAN_BLUETOOTH_ROW& Row : kWlanBluetoothTable) {
    if (CompareMemory(&Row.Card, &Card, sizeof(Card)) == 0) {
      gModuleDetection.Bluetooth = Row.Bluetooth;
      return;
    }
  }
}

VOID GetWlanPciIds(WLAN_PCI_IDS* Ids) {
  if (!IsCached(gModuleDetection.Wlan)) {
    ReadWlanCard(&gModuleDetection.Wlan);
    LookupWlanBluetoothId();
  }
  *Ids = gModuleDetection.Wlan;
}
