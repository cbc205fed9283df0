// Changing one field or string of the first structure of a type, on a copy that is written back.
#include "core/driver_services.h"
#include "lib/memory.h"
#include "platform/firmware.h"
#include "smbios/smbios_editor.h"
#include "smbios/smbios_structure.h"

SMBIOS_UPDATE_CALL gSmbiosLastUpdate;

namespace {

// Length of Text, or Limit + 1 when it is longer than Limit.
UINTN BoundedTextLength(const CHAR8* Text, UINTN Limit) {
  UINTN Length = 0;
  while (Length <= Limit && Text[Length] != 0) {
    Length++;
  }
  return Length;
}

// Replaces the string at Position (OldLength characters) by Text, moving the rest of the
// structure behind it. The working buffer has room for SMBIOS_EDIT_GROWTH more bytes.
SMBIOS_UPDATE_RESULT ReplaceString(UINT8* Work, UINT16* Size, UINTN Position, UINTN OldLength,
                                   const CHAR8* Text) {
  UINTN NewLength = BoundedTextLength(Text, OldLength + SMBIOS_EDIT_GROWTH);
  UINTN TailLength = *Size - Position - OldLength;
  UINTN NewSize = *Size + NewLength - OldLength;
  if (NewLength > OldLength + SMBIOS_EDIT_GROWTH || TailLength > SMBIOS_EDIT_TAIL_MAXIMUM ||
      NewSize > 0xFFFF) {
    return SmbiosUpdateTooLong;
  }
  UINT8 Holding[SMBIOS_EDIT_TAIL_MAXIMUM];
  CopyMemory(Holding, Work + Position + OldLength, TailLength);
  CopyMemory(Work + Position, Text, NewLength);
  CopyMemory(Work + Position + NewLength, Holding, TailLength);
  *Size = static_cast<UINT16>(NewSize);
  return SmbiosUpdateWritten;
}

// A field the editor may write: inside the formatted area and not in the header (type, length,
// handle), so that the structure keeps its shape.
BOOLEAN IsWritableField(const UINT8* Work, UINTN Offset, UINTN Width) {
  return Offset >= 4 && Offset + Width <= Work[1];
}

SMBIOS_UPDATE_RESULT ApplyEdit(UINT8* Work, UINT16* Size, UINT8 Target, const VOID* Data,
                               UINT64 Mode) {
  const CHAR8* Text = static_cast<const CHAR8*>(Data);
  UINTN Position = 0;
  UINTN OldLength = 0;
  if (UINTN Width = SmbiosUpdateFieldWidth(Mode); Width != 0) {
    if (Data == nullptr) {
      return SmbiosUpdateNoData;
    }
    if (!IsWritableField(Work, Target, Width)) {
      return SmbiosUpdateOutsideFormatted;
    }
    CopyMemory(Work + Target, Data, Width);
    return SmbiosUpdateWritten;
  }
  if (Mode == SmbiosUpdateString) {
    if (Text == nullptr) {
      return SmbiosUpdateNoData;
    }
    if (!IsWritableField(Work, Target, 1)) {
      return SmbiosUpdateOutsideFormatted;
    }
    if (Text[0] == 0) {
      Work[Target] = 0;
      return SmbiosUpdateWritten;
    }
    if (!LocateSmbiosString(Work, *Size, Work[1], Work[Target], &Position, &OldLength)) {
      return SmbiosUpdateNoSuchString;
    }
    return ReplaceString(Work, Size, Position, OldLength, Text);
  }
  if (Mode == SmbiosUpdateOemString) {
    if (Text == nullptr) {
      return SmbiosUpdateNoData;
    }
    if (Text[0] == 0) {
      return SmbiosUpdateWritten;
    }
    // The OEM strings of a type-11 structure start at offset 5, behind its count byte.
    if (!LocateSmbiosString(Work, *Size, 5, Target, &Position, &OldLength)) {
      return SmbiosUpdateNoSuchString;
    }
    return ReplaceString(Work, Size, Position, OldLength, Text);
  }
  // Any other mode changes nothing; the structure is still written back.
  return SmbiosUpdateWritten;
}

}  // namespace

SMBIOS_UPDATE_RESULT LastSmbiosUpdateResult(VOID) {
  return gSmbiosLastUpdate.Result;
}

VOID UpdateSmbiosStructure(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8 Target,
                           const VOID* Data, UINT64 Mode) {
  SMBIOS_UPDATE_CALL& Call = gSmbiosLastUpdate;
  Call = {Data, Mode, SMBIOS_UPDATE_POSITIONS, Type, Target, SmbiosUpdateNoStructure};
  if (Smbios == nullptr) {
    return;
  }
  UINT8* Copy = nullptr;
  UINT16 Size = 0;
  UINT16 Position = 0;
  for (; Position < SMBIOS_UPDATE_POSITIONS; Position++) {
    VOID* Read = nullptr;
    EFI_STATUS Status = Smbios->SmbiosGetStructureByIndex(Position, &Read, &Size);
    Copy = static_cast<UINT8*>(Read);
    if (Status == EFI_SUCCESS && Copy != nullptr && Size >= 1 && Copy[0] == Type) {
      break;
    }
    if (Copy != nullptr) {
      gBS->FreePool(Copy);
      Copy = nullptr;
    }
    if (Status != EFI_SUCCESS) {
      break;
    }
  }
  if (Copy == nullptr) {
    return;
  }
  Call.Position = Position;
  // The size the protocol states must be the structure's own: a structure whose length byte,
  // string set or size disagree is left as it is.
  if (MeasureSmbiosStructure(Copy, Size) != Size) {
    gBS->FreePool(Copy);
    Call.Result = SmbiosUpdateMalformed;
    return;
  }
  UINT8* Work = static_cast<UINT8*>(AllocateBootPool(Size + SMBIOS_EDIT_GROWTH));
  if (Work == nullptr) {
    gBS->FreePool(Copy);
    Call.Result = SmbiosUpdateNoMemory;
    return;
  }
  CopyMemory(Work, Copy, Size);
  gBS->FreePool(Copy);
  Call.Result = ApplyEdit(Work, &Size, Target, Data, Mode);
  if (Call.Result == SmbiosUpdateWritten &&
      Smbios->SmbiosSetStructureByIndex(Position, Work, Size) != EFI_SUCCESS) {
    Call.Result = SmbiosUpdateNotStored;
  }
  gBS->FreePool(Work);
}
