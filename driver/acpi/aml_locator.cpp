// The AML locator: NameSeg search and the opcode check in front of each occurrence.
#include "acpi/aml_locator.h"

#include "platform/acpi_tables.h"

namespace {

// Finds a named object by searching for its four name bytes and then judging the bytes in front of
// them. AmlFindObject gets the opcode, prefix and field count for the kind from a table and hands
// the hit to AmlCheckObjectOpcode; a rejected hit moves the search on. The result is built in two
// steps: the check fills the start pointers and the package length, then AmlFindObject adds the
// kind and the data position.
constexpr UINT8 AML_EXT_OP_PREFIX = 0x5B;
constexpr UINT8 AML_ROOT_CHAR = 0x5C;
constexpr UINT8 AML_PARENT_PREFIX_CHAR = 0x5E;
constexpr UINT8 AML_NAME_OP = 0x08;
constexpr UINT8 AML_OP_REGION_OP = 0x80;

struct AML_KIND {
  UINT32 Kind;
  UINT8 Prefix;
  UINT8 Opcode;
  UINT8 FixedFields;
};

// Prefix 0 marks a one-byte opcode. FixedFields counts the bytes between the NameSeg and the data:
// a Processor has an ID (1), a block address (4) and a block length (1), hence 6.
constexpr AML_KIND kAmlKinds[] = {
    {AML_KIND_SCOPE, 0, 0x10, 0},
    {AML_KIND_NAME, 0, AML_NAME_OP, 0},
    {AML_KIND_PROCESSOR, AML_EXT_OP_PREFIX, 0x83, 6},
    {AML_KIND_THERMAL_ZONE, AML_EXT_OP_PREFIX, 0x85, 0},
    {AML_KIND_DEVICE, AML_EXT_OP_PREFIX, 0x82, 0},
    {AML_KIND_METHOD, 0, 0x14, 1},
    {AML_KIND_POWER_RESOURCE, AML_EXT_OP_PREFIX, 0x84, 3},
    {AML_KIND_OPERATION_REGION, AML_EXT_OP_PREFIX, AML_OP_REGION_OP, 0},
};

const AML_KIND* FindKind(UINT32 Kind) {
  for (const AML_KIND& Entry : kAmlKinds) {
    if (Entry.Kind == Kind) {
      return &Entry;
    }
  }
  return nullptr;
}

// How many bytes lie between the stream's start and `P`.
UINTN BytesBefore(const UINT8* P, const UINT8* StreamStart) {
  return static_cast<UINTN>(P - StreamStart);
}

}  // namespace

UINT32 AmlMakeNameSeg(const CHAR8* Name) {
  UINT8 Seg[4] = {'_', '_', '_', '_'};
  // A short name ends the loop early and keeps the padding, so "_SB" becomes "_SB_"; characters
  // after the fourth are ignored.
  for (UINTN I = 0; I < 4 && Name[I] != '\0'; ++I) {
    Seg[I] = static_cast<UINT8>(Name[I]);
  }
  return ReadTable32(Seg);
}

const UINT8* AmlFindNameSeg(const UINT8* Start, const CHAR8* Name, UINTN Length) {
  UINT32 Seg = AmlMakeNameSeg(Name);
  // The length test comes first because Length - 4 is unsigned: a length of 3 would wrap to a huge
  // limit. A length of 4 allows one try, at offset 0.
  for (UINTN I = 0; Length >= 4 && I <= Length - 4; ++I) {
    if (ReadTable32(Start + I) == Seg) {
      return Start + I;
    }
  }
  return nullptr;
}

UINT64 AmlDecodePackageLength(const UINT8* Bytes, UINTN Available, UINT8* FollowingBytes) {
  if (FollowingBytes != nullptr) {
    *FollowingBytes = 0;
  }
  if (Available == 0) {
    return 0;
  }
  UINT8 Lead = Bytes[0];
  UINT8 Following = Lead >> 6;
  if (Following == 0) {
    return Lead & 0x3F;
  }
  if (static_cast<UINTN>(Following) + 1 > Available) {
    return 0;
  }
  if (FollowingBytes != nullptr) {
    *FollowingBytes = Following;
  }
  // With following bytes, the lead byte gives just its low four bits and the rest stack above
  // them: 0x4A 0x12 has one following byte and gives 0x0A | 0x12 << 4 = 0x12A.
  UINT64 Length = Lead & 0x0F;
  for (UINT8 I = 0; I < Following; ++I) {
    Length |= static_cast<UINT64>(Bytes[1 + I]) << (4 + 8 * I);
  }
  return Length;
}

BOOLEAN AmlCheckObjectOpcode(const UINT8* Position, UINT8 Opcode, UINT8 Prefix,
                             AML_OBJECT_INFO* Info, const UINT8* StreamStart,
                             const UINT8* StreamEnd) {
  const UINT8* NameStart = Position;
  // A root or parent character belongs to the name, so the opcode is measured from in front of it.
  if (BytesBefore(Position, StreamStart) >= 1 &&
      (Position[-1] == AML_ROOT_CHAR || Position[-1] == AML_PARENT_PREFIX_CHAR)) {
    NameStart = Position - 1;
  }
  UINTN Before = BytesBefore(NameStart, StreamStart);

  if (Opcode == AML_NAME_OP && Prefix == 0) {
    if (Before < 1 || NameStart[-1] != AML_NAME_OP) {
      return false;
    }
    Info->ObjectStart = NameStart - 1;
    Info->NameStart = NameStart;
    Info->PackageLength = 0;
    return true;
  }
  if (Opcode == AML_OP_REGION_OP && Prefix != 0) {
    if (Before < 2 || NameStart[-2] != Prefix || NameStart[-1] != AML_OP_REGION_OP) {
      return false;
    }
    Info->ObjectStart = NameStart - 2;
    Info->NameStart = NameStart;
    Info->PackageLength = 0;
    return true;
  }
  // A PkgLength of 1 to 4 bytes sits between the opcode and the name.
  for (UINTN Distance = 2; Distance <= 5; ++Distance) {
    // Distance 2 means a one-byte PkgLength. For a Device that puts 0x82 at NameStart - 2 and 0x5B
    // at NameStart - 3, so 3 bytes are needed. The need grows with the distance, which is why too
    // little room ends the loop.
    UINTN Needed = Distance + (Prefix != 0 ? 1 : 0);
    if (Before < Needed) {
      break;
    }
    const UINT8* Op = NameStart - Distance;
    if (*Op != Opcode || (Prefix != 0 && Op[-1] != Prefix)) {
      continue;
    }
    Info->ObjectStart = Prefix != 0 ? Op - 1 : Op;
    Info->PackageLength =
        AmlDecodePackageLength(Op + 1, static_cast<UINTN>(StreamEnd - (Op + 1)), nullptr);
    Info->NameStart = NameStart;
    return true;
  }
  return false;
}

EFI_STATUS AmlFindObject(const UINT8* Stream, UINTN Length, const CHAR8* Name, UINT32 Kind,
                         AML_OBJECT_INFO* Info) {
  const UINT8* End = Stream + Length;
  const UINT8* Window = Stream;
  for (;;) {
    const UINT8* Found = AmlFindNameSeg(Window, Name, static_cast<UINTN>(End - Window));
    if (Found == nullptr) {
      return EFI_NOT_FOUND;
    }
    const AML_KIND* Entry = FindKind(Kind);
    if (Entry == nullptr) {
      return EFI_NOT_FOUND;
    }
    // The check gets the whole stream, not the window, because the opcode may lie before the
    // window's start. A rejected hit leaves Info unchanged.
    if (AmlCheckObjectOpcode(Found, Entry->Opcode, Entry->Prefix, Info, Stream, End)) {
      Info->Kind = Kind;
      // This position is not compared with the stream's end; callers check the room before reading
      // there.
      Info->DataStart = Found + 4 + Entry->FixedFields;
      return EFI_SUCCESS;
    }
    Window = Found + 4;
  }
}
