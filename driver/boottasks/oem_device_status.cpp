// UpdateOemDeviceStatus: the module kinds that "OEMDeviceStatus" asks for are detected and
// recorded in PlatformNvsArea and in the CMOS presence bits; then the memory flag, the product
// data BCD bytes, a CMOS copy and the filler are written, and the factory defaults published.
#include "boottasks/module_detection.h"
#include "boottasks/nvs_fields.h"
#include "boottasks/ready_to_boot_hooks.h"
#include "hw/cmos.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "productdata/product_data.h"
#include "setup/standard_defaults.h"

namespace {

constexpr UINT8 kCmosRadioPresence = 0xC0;   // bits 0-3: WLAN, Bluetooth, combo, WiMAX
constexpr UINT8 kCmosAuxUsbPresence = 0xD8;  // bit 0: the auxiliary USB module
constexpr UINT8 kCmosNvsCopy = 0x72;
constexpr UINTN kRequestCount = 8;

enum OEM_DEVICE_REQUEST : UINT8 {
  RequestWlan = 2,
  RequestAuxUsb = 3,
  RequestBluetooth = 5,
  RequestComboBluetooth = 6,
  RequestWimax = 7,
};

constexpr ProductDataFieldId kBcdWordField = 29;  // first-block bytes 0 and 1 as hex text
constexpr ProductDataFieldId kBcdByte2Field = 30;
constexpr ProductDataFieldId kBcdByte3Field = 31;

VOID SetCmosBits(UINT8 Index, UINT8 Bits) {
  CmosWriteUpper(Index, (UINT8)(CmosReadUpper(Index) | Bits));
}

// The request bytes. A missing variable asks for nothing; one of more than 8 bytes cannot be
// read into them and asks for nothing either; a shorter one gives its bytes, the rest zero.
VOID ReadDeviceRequests(UINT8* Requests) {
  SetMemory(Requests, 0, kRequestCount);
  UINTN Size = kRequestCount;
  if (EFI_ERROR(gRT->GetVariable(u"OEMDeviceStatus", &gEfiGlobalVariableGuid, nullptr, &Size,
                                 Requests))) {
    SetMemory(Requests, 0, kRequestCount);
  }
}

VOID RecordUsbModule(USB_MODULE_ID Id, UINT32 VendorField, UINT32 ProductField, UINT8 CmosIndex,
                     UINT8 Bit) {
  if (UsbModuleVendor(Id) == 0) {
    return;
  }
  NvsWrite16(VendorField, UsbModuleVendor(Id));
  NvsWrite16(ProductField, UsbModuleProduct(Id));
  SetCmosBits(CmosIndex, Bit);
}

VOID DetectRequestedModules(const UINT8* Requests) {
  if (Requests[RequestWlan] != 0) {
    WLAN_PCI_IDS Wlan;
    GetWlanPciIds(&Wlan);
    if (Wlan.VendorId != WLAN_NO_CARD) {
      NvsWrite16(NVS_WLAN_VENDOR_ID, Wlan.VendorId);
      NvsWrite16(NVS_WLAN_DEVICE_ID, Wlan.DeviceId);
      NvsWrite16(NVS_WLAN_SUBSYSTEM_VENDOR_ID, Wlan.SubsystemVendorId);
      NvsWrite16(NVS_WLAN_SUBSYSTEM_ID, Wlan.SubsystemId);
      SetCmosBits(kCmosRadioPresence, 0x01);
    }
  }
  USB_MODULE_ID Id;
  if (Requests[RequestBluetooth] != 0) {
    GetBluetoothModuleId(&Id);
    RecordUsbModule(Id, NVS_BLUETOOTH_VENDOR_ID, NVS_BLUETOOTH_PRODUCT_ID, kCmosRadioPresence,
                    0x02);
  }
  if (Requests[RequestComboBluetooth] != 0) {
    GetComboBluetoothModuleId(&Id);
    RecordUsbModule(Id, NVS_BLUETOOTH_VENDOR_ID, NVS_BLUETOOTH_PRODUCT_ID, kCmosRadioPresence,
                    0x04);
  }
  if (Requests[RequestWimax] != 0) {
    GetWimaxModuleId(&Id);
    RecordUsbModule(Id, NVS_WIMAX_VENDOR_ID, NVS_WIMAX_PRODUCT_ID, kCmosRadioPresence, 0x08);
  }
  if (Requests[RequestAuxUsb] != 0) {
    GetAuxUsbModuleId(&Id);
    RecordUsbModule(Id, NVS_AUX_USB_VENDOR_ID, NVS_AUX_USB_PRODUCT_ID, kCmosAuxUsbPresence, 0x01);
  }
}

// The four product data bytes at first-block offsets 0 to 3 go to the NVS area when each is
// packed BCD, read as hexadecimal text; otherwise the fields keep 0x20, 0, 0, 0.
VOID WriteProductBcdBytes(VOID) {
  NvsWrite8(NVS_PRODUCT_BCD_0, 0x20);
  NvsWrite8(NVS_PRODUCT_BCD_1, 0);
  NvsWrite8(NVS_PRODUCT_BCD_2, 0);
  NvsWrite8(NVS_PRODUCT_BCD_3, 0);
  CHAR8 Word[5];
  CHAR8 Byte2[3];
  CHAR8 Byte3[3];
  SetMemory(Word, 0, sizeof(Word));
  SetMemory(Byte2, 0, sizeof(Byte2));
  SetMemory(Byte3, 0, sizeof(Byte3));
  ReadProductDataField(kBcdWordField, (UINT8*)Word);
  ReadProductDataField(kBcdByte2Field, (UINT8*)Byte2);
  ReadProductDataField(kBcdByte3Field, (UINT8*)Byte3);
  if (IsDecimalText(Word) && IsDecimalText(Byte2) && IsDecimalText(Byte3)) {
    NvsWrite8(NVS_PRODUCT_BCD_0, HexTextToByte(Word));
    NvsWrite8(NVS_PRODUCT_BCD_1, HexTextToByte(Word + 2));
    NvsWrite8(NVS_PRODUCT_BCD_2, HexTextToByte(Byte2));
    NvsWrite8(NVS_PRODUCT_BCD_3, HexTextToByte(Byte3));
  }
}

}  // namespace

EFI_STATUS UpdateOemDeviceStatus(VOID*, VOID*) {
  NvsWrite8(NVS_MEMORY_ABOVE_4G, GetInstalledMemoryMb() > 4096 ? 1 : 0);
  CmosWriteUpper(kCmosRadioPresence, (UINT8)(CmosReadUpper(kCmosRadioPresence) & 0xF0));
  CmosWriteUpper(kCmosAuxUsbPresence, (UINT8)(CmosReadUpper(kCmosAuxUsbPresence) & 0xF0));
  UINT8 Requests[kRequestCount];
  ReadDeviceRequests(Requests);
  DetectRequestedModules(Requests);
  WriteProductBcdBytes();
  NvsWrite8(NVS_CMOS_72_COPY, CmosRead(kCmosNvsCopy));
  for (UINT32 Index = 0; Index < NVS_FILLER_LENGTH; Index++) {
    NvsWrite8(NVS_FILLER + Index, 0xFF);
  }
  NvsWrite8(NVS_FILLER_END, 0);
  PublishStandardDefaults();
  return EFI_SUCCESS;
}
