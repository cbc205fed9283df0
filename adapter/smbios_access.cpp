// The firmware installs the PI SMBIOS protocol under the SMBIOS GUID: four operations that take
// the instance and two version bytes, and nothing at positions 12 to 14, where the driver calls
// its access operations. The adapter reinstalls the GUID with an instance of its own that has
// both: at positions 0 to 4 the PI operations, passed on to the firmware's instance (whose
// operations find their private data from the instance pointer, so they must be called with the
// original), and at positions 12 to 14 the access operations, built on GetNext and UpdateString.
//
// Writing a structure back keeps the table's order and handles: formatted bytes are changed in
// the firmware's own record (it hands out that record, and the structure keeps its length), and
// every changed string goes through UpdateString, which also republishes the table.
#include "adapter/adapter_pieces.h"
#include "adapter/pi_smbios.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/efi_protocols.h"
#include "platform/firmware.h"
#include "smbios/smbios_editor.h"
#include "smbios/smbios_structure.h"

namespace {

struct ADAPTED_SMBIOS_PROTOCOL {
  EFI_SMBIOS_PROTOCOL Pi;
  VOID* Unused[7];
  SMBIOS_GET_STRUCTURE_BY_INDEX SmbiosGetStructureByIndex;
  SMBIOS_GET_STRUCTURE_BY_TYPE SmbiosGetStructureByType;
  SMBIOS_SET_STRUCTURE_BY_INDEX SmbiosSetStructureByIndex;
};
static_assert(offsetof(ADAPTED_SMBIOS_PROTOCOL, SmbiosGetStructureByIndex) ==
                  offsetof(SMBIOS_ACCESS_PROTOCOL, SmbiosGetStructureByIndex),
              "access operations at positions 12 to 14");
static_assert(offsetof(ADAPTED_SMBIOS_PROTOCOL, SmbiosSetStructureByIndex) ==
                  offsetof(SMBIOS_ACCESS_PROTOCOL, SmbiosSetStructureByIndex),
              "access operations at positions 12 to 14");

EFI_SMBIOS_PROTOCOL* gFirmwareSmbios = nullptr;
ADAPTED_SMBIOS_PROTOCOL gAdapted;

// No structure is longer than the 16-bit sizes the access operations report.
constexpr UINTN MAXIMUM_STRUCTURE = 0xFFFF;

EFI_STATUS EFIAPI PassAdd(const EFI_SMBIOS_PROTOCOL*, EFI_HANDLE Producer,
                          EFI_SMBIOS_HANDLE* Handle, EFI_SMBIOS_TABLE_HEADER* Record) {
  return gFirmwareSmbios->Add(gFirmwareSmbios, Producer, Handle, Record);
}

EFI_STATUS EFIAPI PassUpdateString(const EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE* Handle,
                                   UINTN* StringNumber, CHAR8* String) {
  return gFirmwareSmbios->UpdateString(gFirmwareSmbios, Handle, StringNumber, String);
}

EFI_STATUS EFIAPI PassRemove(const EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE Handle) {
  return gFirmwareSmbios->Remove(gFirmwareSmbios, Handle);
}

EFI_STATUS EFIAPI PassGetNext(const EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE* Handle,
                              EFI_SMBIOS_TYPE* Type, EFI_SMBIOS_TABLE_HEADER** Record,
                              EFI_HANDLE* Producer) {
  return gFirmwareSmbios->GetNext(gFirmwareSmbios, Handle, Type, Record, Producer);
}

// The firmware's record Steps structures into the table (1 = first), counting only the
// structures of *Filter when it is given, with its handle.
EFI_STATUS FindRecord(EFI_SMBIOS_TYPE* Filter, UINT32 Steps, UINT8** Record, UINT16* Size,
                      EFI_SMBIOS_HANDLE* Handle) {
  *Handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER* Header = nullptr;
  for (; Steps > 0; Steps--) {
    EFI_STATUS Status = gFirmwareSmbios->GetNext(gFirmwareSmbios, Handle, Filter, &Header, nullptr);
    if (EFI_ERROR(Status)) {
      return EFI_NOT_FOUND;
    }
  }
  *Record = reinterpret_cast<UINT8*>(Header);
  *Size = MeasureSmbiosStructure(*Record, MAXIMUM_STRUCTURE);
  return *Size == 0 ? EFI_VOLUME_CORRUPTED : EFI_SUCCESS;
}

EFI_STATUS CopyRecord(const UINT8* Record, UINT16 Size, VOID** Copy, UINT16* CopySize) {
  EFI_STATUS Status = gBS->AllocatePool(EfiBootServicesData, Size, Copy);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  CopyMemory(*Copy, Record, Size);
  *CopySize = Size;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetStructureByIndex(UINT16 Index, VOID** Copy, UINT16* Size) {
  UINT8* Record = nullptr;
  UINT16 RecordSize = 0;
  EFI_SMBIOS_HANDLE Handle;
  EFI_STATUS Status = FindRecord(nullptr, Index + 1u, &Record, &RecordSize, &Handle);
  return EFI_ERROR(Status) ? Status : CopyRecord(Record, RecordSize, Copy, Size);
}

EFI_STATUS EFIAPI GetStructureByType(UINT8 Type, UINT8 Instance, VOID** Copy, UINT16* Size) {
  if (Instance == 0) {
    return EFI_NOT_FOUND;
  }
  UINT8* Record = nullptr;
  UINT16 RecordSize = 0;
  EFI_SMBIOS_HANDLE Handle;
  EFI_STATUS Status = FindRecord(&Type, Instance, &Record, &RecordSize, &Handle);
  return EFI_ERROR(Status) ? Status : CopyRecord(Record, RecordSize, Copy, Size);
}

// The number of strings of a well-formed structure.
UINT8 CountStrings(const UINT8* Bytes, UINT16 Size) {
  UINT8 Count = 0;
  UINTN Position = 0;
  UINTN Length = 0;
  while (Count < 0xFF && LocateSmbiosString(Bytes, Size, Bytes[1], Count + 1, &Position, &Length)) {
    Count++;
  }
  return Count;
}

EFI_STATUS EFIAPI SetStructureByIndex(UINT16 Index, const VOID* Bytes, UINT16 Size) {
  const UINT8* New = static_cast<const UINT8*>(Bytes);
  UINT8* Record = nullptr;
  UINT16 RecordSize = 0;
  EFI_SMBIOS_HANDLE Handle;
  EFI_STATUS Status = FindRecord(nullptr, Index + 1u, &Record, &RecordSize, &Handle);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Only what the PI operations can express: the same type and formatted length, the same
  // number of strings.
  if (MeasureSmbiosStructure(New, Size) != Size || New[0] != Record[0] || New[1] != Record[1]) {
    return EFI_UNSUPPORTED;
  }
  UINT8 Strings = CountStrings(Record, RecordSize);
  if (CountStrings(New, Size) != Strings) {
    return EFI_UNSUPPORTED;
  }
  BOOLEAN FormattedChanged = CompareMemory(Record + 4, New + 4, New[1] - 4u) != 0;
  CopyMemory(Record + 4, New + 4, New[1] - 4u);
  BOOLEAN Republished = false;
  for (UINT8 Number = 1; Number <= Strings; Number++) {
    // Each UpdateString may move the record, so the old string is looked up afresh.
    UINT8* Current = nullptr;
    UINT16 CurrentSize = 0;
    EFI_SMBIOS_HANDLE CurrentHandle;
    if (EFI_ERROR(FindRecord(nullptr, Index + 1u, &Current, &CurrentSize, &CurrentHandle))) {
      return EFI_NOT_FOUND;
    }
    UINTN OldAt = 0, OldLength = 0, NewAt = 0, NewLength = 0;
    LocateSmbiosString(Current, CurrentSize, Current[1], Number, &OldAt, &OldLength);
    LocateSmbiosString(New, Size, New[1], Number, &NewAt, &NewLength);
    if (OldLength == NewLength && CompareMemory(Current + OldAt, New + NewAt, NewLength) == 0) {
      continue;
    }
    UINTN StringNumber = Number;
    Status =
        gFirmwareSmbios->UpdateString(gFirmwareSmbios, &CurrentHandle, &StringNumber,
                                      reinterpret_cast<CHAR8*>(const_cast<UINT8*>(New + NewAt)));
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Republished = true;
  }
  // A change of formatted bytes alone reaches the published table with the next republication;
  // rewriting the first string unchanged brings that about now.
  if (FormattedChanged && !Republished && Strings > 0) {
    UINTN At = 0, Length = 0;
    LocateSmbiosString(New, Size, New[1], 1, &At, &Length);
    UINTN StringNumber = 1;
    gFirmwareSmbios->UpdateString(gFirmwareSmbios, &Handle, &StringNumber,
                                  reinterpret_cast<CHAR8*>(const_cast<UINT8*>(New + At)));
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallSmbiosAccessAdapter(VOID) {
  UINTN Count = 0;
  EFI_HANDLE* Handles = nullptr;
  EFI_STATUS Status =
      gBS->LocateHandleBuffer(ByProtocol, &gEfiSmbiosProtocolGuid, nullptr, &Count, &Handles);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  EFI_HANDLE Handle = Handles[0];
  gBS->FreePool(Handles);
  VOID* Interface = nullptr;
  Status = gBS->HandleProtocol(Handle, &gEfiSmbiosProtocolGuid, &Interface);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  gFirmwareSmbios = static_cast<EFI_SMBIOS_PROTOCOL*>(Interface);
  gAdapted.Pi.Add = PassAdd;
  gAdapted.Pi.UpdateString = PassUpdateString;
  gAdapted.Pi.Remove = PassRemove;
  gAdapted.Pi.GetNext = PassGetNext;
  gAdapted.Pi.MajorVersion = gFirmwareSmbios->MajorVersion;
  gAdapted.Pi.MinorVersion = gFirmwareSmbios->MinorVersion;
  gAdapted.SmbiosGetStructureByIndex = GetStructureByIndex;
  gAdapted.SmbiosGetStructureByType = GetStructureByType;
  gAdapted.SmbiosSetStructureByIndex = SetStructureByIndex;
  return gBS->ReinstallProtocolInterface(Handle, &gEfiSmbiosProtocolGuid, Interface, &gAdapted);
}
