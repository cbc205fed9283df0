#include "core/driver_services.h"
#include "platform/firmware.h"

VOID* AllocateBootPool(UINTN Size) {
  VOID* Buffer = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Size, &Buffer))) {
    return nullptr;
  }
  return Buffer;
}

VOID* AllocateZeroBootPool(UINTN Size) {
  VOID* Buffer = AllocateBootPool(Size);
  if (Buffer != nullptr) {
    gBS->SetMem(Buffer, Size, 0);
  }
  return Buffer;
}

// Reads a variable of unknown size: one read into the caller's buffer, and when that is too
// small, one more into a pool buffer of the reported size. The caller frees the buffer.
EFI_STATUS GetVariableAlloc(const CHAR16* Name, const EFI_GUID* Guid, UINT32* Attributes,
                            UINTN* DataSize, VOID** Data) {
  if (*Data == nullptr) {
    *DataSize = 0;
  }
  EFI_STATUS Status = gRT->GetVariable(Name, Guid, Attributes, DataSize, *Data);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }
  if (*Data != nullptr) {
    gBS->FreePool(*Data);
  }
  *Data = AllocateBootPool(*DataSize);
  if (*Data == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  return gRT->GetVariable(Name, Guid, Attributes, DataSize, *Data);
}
