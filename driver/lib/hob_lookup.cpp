// Walking the HOB list: the next HOB of a type, and GUID-extension HOBs by name.
//
// The list is untrusted. Its extent comes from its hand-off HOB (GetHobListEnd), and a walk
// reads only inside it: it stops, as at the end of the list, at a HOB whose header or length
// runs past the list's end, and at a HOB whose length is shorter than the generic header (it
// could not be stepped over, and a length of 0 would never advance). Every step advances by at
// least a header within a bounded extent, so every walk ends. Headers are copied out byte-wise
// because a HOB length need not keep the next HOB aligned. A GUID-extension HOB shorter than its
// 24-byte header has no name to read and is passed over.
#include "lib/hob.h"
#include "lib/memory.h"

namespace {

EFI_HOB_GENERIC_HEADER ReadHobHeader(const UINT8* Hob) {
  EFI_HOB_GENERIC_HEADER Header;
  CopyMemory(&Header, Hob, sizeof(Header));
  return Header;
}

// Bytes from Hob to the list's end; 0 when Hob is not before it.
UINTN RoomBefore(const UINT8* Hob, const UINT8* End) {
  return Hob < End ? (UINTN)(End - Hob) : 0;
}

// Whether Hob has a whole header before End; if so it is read into Header.
BOOLEAN ReadHeaderWithin(const UINT8* Hob, const UINT8* End, EFI_HOB_GENERIC_HEADER* Header) {
  if (RoomBefore(Hob, End) < sizeof(EFI_HOB_GENERIC_HEADER)) {
    return false;
  }
  *Header = ReadHobHeader(Hob);
  return true;
}

// Whether the whole HOB, as long as its header says, lies before End and can be stepped over.
BOOLEAN FitsWithin(const UINT8* Hob, const UINT8* End, const EFI_HOB_GENERIC_HEADER& Header) {
  return Header.HobLength >= sizeof(EFI_HOB_GENERIC_HEADER) &&
         Header.HobLength <= RoomBefore(Hob, End);
}

// Steps from Hob until a HOB of Type (Found is set) or the end of the walk (Found is clear; the
// result is the end-of-list HOB, the HOB the walk could not read or step over, or End).
const UINT8* WalkToType(UINT16 Type, const UINT8* Hob, const UINT8* End, BOOLEAN* Found) {
  *Found = false;
  EFI_HOB_GENERIC_HEADER Header;
  while (ReadHeaderWithin(Hob, End, &Header)) {
    if (!FitsWithin(Hob, End, Header)) {
      return Hob;
    }
    if (Header.HobType == Type) {
      *Found = true;
      return Hob;
    }
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      return Hob;
    }
    Hob += Header.HobLength;
  }
  return Hob;
}

BOOLEAN HasGuidName(const UINT8* Hob, const EFI_HOB_GENERIC_HEADER& Header, const EFI_GUID* Name) {
  return Header.HobLength >= sizeof(EFI_HOB_GUID_TYPE) &&
         CompareGuid((const EFI_GUID*)(Hob + offsetof(EFI_HOB_GUID_TYPE, Name)), Name);
}

}  // namespace

const VOID* GetHobListEnd(const VOID* HobList) {
  if (HobList == nullptr) {
    return nullptr;
  }
  EFI_HOB_HANDOFF_INFO_TABLE Handoff;
  CopyMemory(&Handoff, HobList, sizeof(Handoff.Header));
  if (Handoff.Header.HobType != EFI_HOB_TYPE_HANDOFF ||
      Handoff.Header.HobLength < sizeof(EFI_HOB_HANDOFF_INFO_TABLE)) {
    return nullptr;
  }
  CopyMemory(&Handoff, HobList, sizeof(Handoff));
  UINT64 HandoffEnd = (UINTN)HobList + Handoff.Header.HobLength;
  UINT64 ListEnd = Handoff.EfiEndOfHobList + sizeof(EFI_HOB_GENERIC_HEADER);
  if (ListEnd < Handoff.EfiEndOfHobList || ListEnd < HandoffEnd) {
    return nullptr;
  }
  return (const VOID*)(UINTN)ListEnd;
}

// When the list ends before a HOB of the type, the starting position comes back unchanged.
VOID* GetNextHob(UINT16 Type, const VOID* Position, const VOID* ListEnd) {
  if (Position == nullptr) {
    return nullptr;
  }
  BOOLEAN Found = false;
  const UINT8* Hob = WalkToType(Type, (const UINT8*)Position, (const UINT8*)ListEnd, &Found);
  return (VOID*)(Found ? Hob : Position);
}

// On success Position is left just past the matching HOB, so that the next call finds the next
// HOB of the same name; on EFI_NOT_FOUND it is left where the walk ended (normally the
// end-of-list HOB), where any later call ends at once.
EFI_STATUS LocateGuidExtensionHob(VOID** Position, const VOID* ListEnd, const EFI_GUID* Name,
                                  VOID** Data, UINTN* DataSize) {
  if (Data == nullptr || Position == nullptr || Name == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Position == nullptr) {
    return EFI_NOT_FOUND;
  }
  const UINT8* End = (const UINT8*)ListEnd;
  const UINT8* Hob = (const UINT8*)*Position;
  for (;;) {
    BOOLEAN Found = false;
    Hob = WalkToType(EFI_HOB_TYPE_GUID_EXTENSION, Hob, End, &Found);
    if (!Found) {
      *Position = (VOID*)Hob;
      return EFI_NOT_FOUND;
    }
    EFI_HOB_GENERIC_HEADER Header = ReadHobHeader(Hob);
    if (HasGuidName(Hob, Header, Name)) {
      *Data = (VOID*)(Hob + sizeof(EFI_HOB_GUID_TYPE));
      if (DataSize != nullptr) {
        *DataSize = Header.HobLength - sizeof(EFI_HOB_GUID_TYPE);
      }
      *Position = (VOID*)(Hob + Header.HobLength);
      return EFI_SUCCESS;
    }
    Hob += Header.HobLength;
  }
}
