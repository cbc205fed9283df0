// A small AML locator: finds a named object of one kind in an AML byte stream by its NameSeg and
// the opcode bytes in front of it, without parsing the stream. Every routine stays inside the
// stream it is given.
#pragma once

#include "platform/efi_base.h"

struct AML_OBJECT_INFO {
  const UINT8* ObjectStart;  // the extended-op prefix where the kind has one, else the opcode
  const UINT8* NameStart;    // the NameSeg, or the '\' or '^' in front of it
  const UINT8* DataStart;    // after the NameSeg and the kind's fixed fields
  UINT32 Kind;
  UINT64 PackageLength;  // 0 for the kinds without one (Name, OperationRegion)
};

// Kind numbers understood by AmlFindObject.
constexpr UINT32 AML_KIND_SCOPE = 1;
constexpr UINT32 AML_KIND_NAME = 3;
constexpr UINT32 AML_KIND_PROCESSOR = 4;
constexpr UINT32 AML_KIND_THERMAL_ZONE = 5;
constexpr UINT32 AML_KIND_DEVICE = 6;
constexpr UINT32 AML_KIND_METHOD = 7;
constexpr UINT32 AML_KIND_POWER_RESOURCE = 8;
constexpr UINT32 AML_KIND_OPERATION_REGION = 9;

// The first object of the kind named `Name` (1 to 4 characters) in the stream: EFI_SUCCESS with
// `Info` filled, or EFI_NOT_FOUND.
EFI_STATUS AmlFindObject(const UINT8* Stream, UINTN Length, const CHAR8* Name, UINT32 Kind,
                         AML_OBJECT_INFO* Info);

// Whether the NameSeg at `Position` is the name of an object with that opcode (and extended-op
// prefix, 0 for none). Looks at no byte before `StreamStart` or from `StreamEnd` on.
BOOLEAN AmlCheckObjectOpcode(const UINT8* Position, UINT8 Opcode, UINT8 Prefix,
                             AML_OBJECT_INFO* Info, const UINT8* StreamStart,
                             const UINT8* StreamEnd);

// The first position in the range where the name's NameSeg occurs, or null.
const UINT8* AmlFindNameSeg(const UINT8* Start, const CHAR8* Name, UINTN Length);

// The NameSeg of a name of 1 to 4 characters, padded with '_', as a 32-bit little-endian value.
UINT32 AmlMakeNameSeg(const CHAR8* Name);

// Decodes the PkgLength at `Bytes`, which has `Available` bytes; sets `FollowingBytes` (when
// given) to the count of bytes after the lead byte. An encoding cut off by the end gives 0.
UINT64 AmlDecodePackageLength(const UINT8* Bytes, UINTN Available, UINT8* FollowingBytes);
