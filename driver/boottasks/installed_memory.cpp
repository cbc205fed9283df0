// Installed memory: the Size words of the Memory Device structures (type 17) that the first
// Physical Memory Array (type 16) counts, in megabytes, summed in 16 bits.
#include "boottasks/module_detection.h"
#include "platform/efi_guids.h"
#include "platform/efi_protocols.h"
#include "platform/firmware.h"

namespace {

constexpr UINT8 kPhysicalMemoryArrayType = 16;
constexpr UINT8 kMemoryDeviceType = 17;
constexpr UINTN kNumberOfDevicesOffset = 0x0D;
constexpr UINTN kDeviceSizeOffset = 0x0C;

// The 16-bit field at Offset of a structure copy; false when the copy is too short to hold it.
BOOLEAN ReadStructureWord(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8 Instance, UINTN Offset,
                          UINT16* Value) {
  VOID* Copy = nullptr;
  UINT16 Size = 0;
  if (EFI_ERROR(Smbios->SmbiosGetStructureByType(Type, Instance, &Copy, &Size)) ||
      Copy == nullptr) {
    return false;
  }
  const UINT8* Bytes = static_cast<const UINT8*>(Copy);
  BOOLEAN Held = Size >= Offset + 2 && Bytes[1] >= Offset + 2;
  if (Held) {
    *Value = (UINT16)(Bytes[Offset] | (Bytes[Offset + 1] << 8));
  }
  gBS->FreePool(Copy);
  return Held;
}

}  // namespace

UINT16 GetInstalledMemoryMb(VOID) {
  VOID* Interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, &Interface)) ||
      Interface == nullptr) {
    return 0;
  }
  auto* Smbios = static_cast<SMBIOS_ACCESS_PROTOCOL*>(Interface);
  UINT16 Devices = 0;
  if (!ReadStructureWord(Smbios, kPhysicalMemoryArrayType, 1, kNumberOfDevicesOffset, &Devices)) {
    return 0;
  }
  // Instance numbers are 8 bits wide: at most 255 devices are asked for.
  UINT16 Total = 0;
  for (UINT32 Instance = 1; Instance <= Devices && Instance <= 0xFF; Instance++) {
    UINT16 Megabytes = 0;
    if (!ReadStructureWord(Smbios, kMemoryDeviceType, (UINT8)Instance, kDeviceSizeOffset,
                           &Megabytes)) {
      break;
    }
    Total = (UINT16)(Total + Megabytes);
  }
  return Total;
}

BOOLEAN IsDecimalText(const CHAR8* Text) {
  for (; *Text != 0; Text++) {
    if (*Text < '0' || *Text > '9') {
      return false;
    }
  }
  return true;
}
