// The platform record protocol: the firmware the driver was written for publishes a platform
// information record through it. OVMF has none, so the adapter installs one whose record says
// only what this virtual platform is: byte 0x14, the one byte the driver reads, holds
// ADAPTER_PLATFORM_RECORD_BYTE.
#include "adapter/adapter_pieces.h"
#include "platform/efi_guids.h"
#include "platform/efi_platform_record.h"
#include "platform/firmware.h"

namespace {

UINT8 gPlatformRecord[0x40];

EFI_STATUS EFIAPI GetAdapterPlatformRecord(PLATFORM_RECORD_PROTOCOL*, UINTN Index, VOID** Record) {
  if (Record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (Index != 0) {
    *Record = nullptr;
    return EFI_NOT_FOUND;
  }
  *Record = gPlatformRecord;
  return EFI_SUCCESS;
}

PLATFORM_RECORD_PROTOCOL gPlatformRecordProtocol = {GetAdapterPlatformRecord};

}  // namespace

EFI_STATUS InstallPlatformRecordProtocol(VOID) {
  VOID* Existing = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gPlatformRecordProtocolGuid, nullptr, &Existing))) {
    return EFI_ALREADY_STARTED;
  }
  gPlatformRecord[PLATFORM_RECORD_BYTE_OFFSET] = ADAPTER_PLATFORM_RECORD_BYTE;
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gPlatformRecordProtocolGuid, EFI_NATIVE_INTERFACE,
                                       &gPlatformRecordProtocol);
}
