// Detection of the optional radio modules: the WLAN card behind its PCI bridge and the USB
// modules at their ports. Each detection runs once per driver lifetime; later calls answer from
// its cache.
#pragma once

#include "platform/efi_base.h"

struct WLAN_PCI_IDS {
  UINT16 VendorId;
  UINT16 DeviceId;
  UINT16 SubsystemVendorId;
  UINT16 SubsystemId;
};
static_assert(sizeof(WLAN_PCI_IDS) == 8, "four 16-bit IDs");

// Bits 0 to 15 idVendor, bits 16 to 31 idProduct. 0: searched and not found.
typedef UINT32 USB_MODULE_ID;
constexpr USB_MODULE_ID USB_MODULE_NOT_SEARCHED = 0xFFFFFFFF;
constexpr UINT16 WLAN_NO_CARD = 0xFFFF;

inline UINT16 UsbModuleVendor(USB_MODULE_ID Id) {
  return (UINT16)Id;
}
inline UINT16 UsbModuleProduct(USB_MODULE_ID Id) {
  return (UINT16)(Id >> 16);
}

VOID GetWlanPciIds(WLAN_PCI_IDS* Ids);
VOID LookupWlanBluetoothId(VOID);
VOID GetBluetoothModuleId(USB_MODULE_ID* Id);
VOID GetComboBluetoothModuleId(USB_MODULE_ID* Id);
VOID GetWimaxModuleId(USB_MODULE_ID* Id);
VOID GetAuxUsbModuleId(USB_MODULE_ID* Id);

// Installed memory in megabytes from the SMBIOS memory device structures; 0 when SMBIOS gives
// nothing.
UINT16 GetInstalledMemoryMb(VOID);
// Every character is '0' to '9' (an empty text holds).
BOOLEAN IsDecimalText(const CHAR8* Text);
