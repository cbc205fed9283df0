// A platform data protocol: its second operation fills 109 bytes with this platform's block, a
// fixed text and counting pattern that tests can reproduce.
#include "adapter/adapter_pieces.h"
#include "platform/acpi_tables.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

EFI_STATUS EFIAPI PlatformDataFirst(VOID* Buffer) {
  (void)Buffer;
  return EFI_UNSUPPORTED;
}

// "OVMF platform data" and then the bytes 0x01, 0x02, ... up to the 109th byte.
EFI_STATUS EFIAPI GetPlatformData(VOID* Buffer) {
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  static constexpr CHAR8 Text[] = "OVMF platform data";
  UINT8* Bytes = (UINT8*)Buffer;
  for (UINTN I = 0; I < PLATFORM_DATA_SIZE; I++) {
    Bytes[I] = I < sizeof Text - 1 ? (UINT8)Text[I] : (UINT8)(I - (sizeof Text - 1) + 1);
  }
  return EFI_SUCCESS;
}

PLATFORM_DATA_PROTOCOL gPlatformData = {PlatformDataFirst, GetPlatformData};

}  // namespace

EFI_STATUS InstallPlatformData(VOID) {
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gPlatformDataProtocolGuid, EFI_NATIVE_INTERFACE,
                                       &gPlatformData);
}
