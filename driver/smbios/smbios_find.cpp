// Finding the first structure of a type, and reading one of its fields or strings.
#include "platform/firmware.h"
#include "smbios/smbios_editor.h"
#include "smbios/smbios_structure.h"

namespace {

// The copy behind the last address GetSmbiosFieldPointer returned.
UINT8* gFieldCopy = nullptr;

}  // namespace

EFI_STATUS FindSmbiosStructure(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8** Copy,
                               UINT16* Size, UINT16* Handle) {
  *Copy = nullptr;
  // A table that never reports its end is still searched only once over every position.
  for (UINT32 Position = 0; Position <= 0xFFFF; Position++) {
    VOID* Read = nullptr;
    UINT16 ReadSize = 0;
    EFI_STATUS Status =
        Smbios->SmbiosGetStructureByIndex(static_cast<UINT16>(Position), &Read, &ReadSize);
    UINT8* Bytes = static_cast<UINT8*>(Read);
    if (Status == EFI_SUCCESS && Bytes != nullptr && ReadSize >= 1 && Bytes[0] == Type) {
      if (MeasureSmbiosStructure(Bytes, ReadSize) != ReadSize) {
        gBS->FreePool(Bytes);
        return EFI_VOLUME_CORRUPTED;
      }
      *Copy = Bytes;
      *Size = ReadSize;
      *Handle = static_cast<UINT16>(Bytes[2] | (Bytes[3] << 8));
      return EFI_SUCCESS;
    }
    if (Bytes != nullptr) {
      gBS->FreePool(Bytes);
    }
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  return EFI_NOT_FOUND;
}

VOID ReleaseSmbiosFieldPointer(VOID) {
  if (gFieldCopy != nullptr) {
    gBS->FreePool(gFieldCopy);
    gFieldCopy = nullptr;
  }
}

VOID* GetSmbiosFieldPointer(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8 Offset,
                            UINT64 StringFlag) {
  ReleaseSmbiosFieldPointer();
  if (Smbios == nullptr) {
    return nullptr;
  }
  UINT8* Copy = nullptr;
  UINT16 Size = 0;
  UINT16 Handle = 0;
  if (EFI_ERROR(FindSmbiosStructure(Smbios, Type, &Copy, &Size, &Handle))) {
    return nullptr;
  }
  gFieldCopy = Copy;
  // A field past the formatted area (a shorter structure of an older table) would be read from
  // the strings.
  if (Offset >= Copy[1]) {
    ReleaseSmbiosFieldPointer();
    return nullptr;
  }
  if (StringFlag != 1) {
    return Copy + Offset;
  }
  UINTN Position = 0;
  UINTN Length = 0;
  if (!LocateSmbiosString(Copy, Size, Copy[1], Copy[Offset], &Position, &Length)) {
    ReleaseSmbiosFieldPointer();
    return nullptr;
  }
  return Copy + Position;
}
