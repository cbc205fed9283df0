// Walking the HOB list: the next HOB of a type, and GUID-extension HOBs by name.
//
// The list is untrusted. A walk stops, as at the end of the list, at a HOB whose length is
// shorter than the generic header (it could not be stepped over, and a length of 0 would never
// advance), at a step that would wrap the address space, and after MAX_HOBS_PER_WALK HOBs, so that
// a list without its end-of-list HOB still ends. Headers are copied out byte-wise because a HOB
// length need not keep the next HOB aligned. A GUID-extension HOB shorter than its 24-byte
// header has no name to read and is passed over.
#include "lib/hob.h"
#include "lib/memory.h"

namespace {

EFI_HOB_GENERIC_HEADER ReadHobHeader(const UINT8* Hob) {
  EFI_HOB_GENERIC_HEADER Header;
  CopyMemory(&Header, Hob, sizeof(Header));
  return Header;
}

// The HOB after Hob, or null when its length is too short to step over or the step would wrap.
const UINT8* NextHob(const UINT8* Hob, const EFI_HOB_GENERIC_HEADER& Header) {
  if (Header.HobLength < sizeof(EFI_HOB_GENERIC_HEADER)) {
    return nullptr;
  }
  UINTN Next = (UINTN)Hob + Header.HobLength;
  return Next < (UINTN)Hob ? nullptr : (const UINT8*)Next;
}

// Steps from Hob until a HOB of Type (Found is set) or the end of the walk (Found is clear; the
// result is the end-of-list HOB, the HOB the walk could not step over, or where the budget ran
// out). Budget counts the HOBs every walk of one lookup may still examine.
const UINT8* WalkToType(UINT16 Type, const UINT8* Hob, UINTN* Budget, BOOLEAN* Found) {
  *Found = false;
  for (; *Budget != 0; (*Budget)--) {
    EFI_HOB_GENERIC_HEADER Header = ReadHobHeader(Hob);
    const UINT8* Next = NextHob(Hob, Header);
    if (Header.HobType == Type && Next != nullptr) {
      *Found = true;
      return Hob;
    }
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST || Next == nullptr) {
      return Hob;
    }
    Hob = Next;
  }
  return Hob;
}

BOOLEAN HasGuidName(const UINT8* Hob, const EFI_HOB_GENERIC_HEADER& Header, const EFI_GUID* Name) {
  return Header.HobLength >= sizeof(EFI_HOB_GUID_TYPE) &&
         CompareGuid((const EFI_GUID*)(Hob + offsetof(EFI_HOB_GUID_TYPE, Name)), Name);
}

}  // namespace

// When the list ends before a HOB of the type, the starting position comes back unchanged.
VOID* GetNextHob(UINT16 Type, const VOID* Position) {
  if (Position == nullptr) {
    return nullptr;
  }
  UINTN Budget = MAX_HOBS_PER_WALK;
  BOOLEAN Found = false;
  const UINT8* Hob = WalkToType(Type, (const UINT8*)Position, &Budget, &Found);
  return (VOID*)(Found ? Hob : Position);
}

// On success Position is left just past the matching HOB, so that the next call finds the next
// HOB of the same name; on EFI_NOT_FOUND it is left where the walk ended (normally the
// end-of-list HOB), where any later call ends at once.
EFI_STATUS LocateGuidExtensionHob(VOID** Position, const EFI_GUID* Name, VOID** Data,
                                  UINTN* DataSize) {
  if (Data == nullptr || Position == nullptr || Name == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Position == nullptr) {
    return EFI_NOT_FOUND;
  }
  UINTN Budget = MAX_HOBS_PER_WALK;
  const UINT8* Hob = (const UINT8*)*Position;
  for (;;) {
    BOOLEAN Found = false;
    Hob = WalkToType(EFI_HOB_TYPE_GUID_EXTENSION, Hob, &Budget, &Found);
    if (!Found) {
      *Position = (VOID*)Hob;
      return EFI_NOT_FOUND;
    }
    EFI_HOB_GENERIC_HEADER Header = ReadHobHeader(Hob);
    const UINT8* Next = NextHob(Hob, Header);
    Budget--;
    if (HasGuidName(Hob, Header, Name)) {
      *Data = (VOID*)(Hob + sizeof(EFI_HOB_GUID_TYPE));
      if (DataSize != nullptr) {
        *DataSize = Header.HobLength - sizeof(EFI_HOB_GUID_TYPE);
      }
      *Position = (VOID*)Next;
      return EFI_SUCCESS;
    }
    Hob = Next;
  }
}
