// Finding, reading and editing the firmware core's SMBIOS structures through the SMBIOS access
// protocol. The table is someone else's data: every structure is checked before it is read or
// edited, and an edit that would leave it malformed is refused and nothing is written.
#pragma once

#include "platform/efi_protocols.h"

enum SMBIOS_UPDATE_MODE : UINT64 {
  SmbiosUpdateString = 1,     // target: offset of a string-number field
  SmbiosUpdateByte = 2,       // target: offset
  SmbiosUpdateWord = 3,       // target: offset, value little-endian
  SmbiosUpdate16Bytes = 4,    // target: offset
  SmbiosUpdateOemString = 5,  // target: string number, counted from offset 5
  SmbiosUpdate8Bytes = 6,     // target: offset
};

// Width of the field that a mode writes, 0 for the string modes and unknown modes.
constexpr UINTN SmbiosUpdateFieldWidth(UINT64 Mode) {
  switch (Mode) {
    case SmbiosUpdateByte:
      return 1;
    case SmbiosUpdateWord:
      return 2;
    case SmbiosUpdate8Bytes:
      return 8;
    case SmbiosUpdate16Bytes:
      return 16;
    default:
      return 0;
  }
}

// Room that one edit may add to a structure, and the longest part of a structure that may follow
// an edited string.
constexpr UINTN SMBIOS_EDIT_GROWTH = 256;
constexpr UINTN SMBIOS_EDIT_TAIL_MAXIMUM = 256;
// Only the structures at positions 0 to 254 are candidates for an update.
constexpr UINT16 SMBIOS_UPDATE_POSITIONS = 255;

// Why an update wrote or did not write.
enum SMBIOS_UPDATE_RESULT : UINT8 {
  SmbiosUpdateWritten = 0,
  SmbiosUpdateNoStructure,       // no structure of the type among the first 255
  SmbiosUpdateMalformed,         // the structure's own bytes are inconsistent
  SmbiosUpdateOutsideFormatted,  // the field lies outside the formatted area (or in its header)
  SmbiosUpdateNoSuchString,      // string number 0, or beyond the last string
  SmbiosUpdateTooLong,           // the edit would outgrow the working or the holding buffer
  SmbiosUpdateNoMemory,          // the working buffer could not be allocated
  SmbiosUpdateNoData,            // no value was given
  SmbiosUpdateNotStored,         // the edited structure was refused by the protocol
};

// The last update as it was asked for and what came of it, kept for diagnostics: a debugger or
// the host platform reads it when UpdateSmbiosStructure returns, while Data still points at the
// caller's value.
struct SMBIOS_UPDATE_CALL {
  const VOID* Data;
  UINT64 Mode;
  UINT16 Position;  // where the structure was found; SMBIOS_UPDATE_POSITIONS when it was not
  UINT8 Type;
  UINT8 Target;
  SMBIOS_UPDATE_RESULT Result;
};
extern SMBIOS_UPDATE_CALL gSmbiosLastUpdate;

// The size of the well-formed structure at the start of Bytes: a length byte of at least 4 that
// leaves room for the string set, and a string set closed by a double zero within Size. 0 when
// the bytes do not hold one.
UINT16 MeasureSmbiosStructure(const UINT8* Bytes, UINTN Size);

// The first structure of Type, found by position. On success *Copy is pool memory that belongs
// to the caller. A first structure of the type that is malformed ends the search with
// EFI_VOLUME_CORRUPTED.
EFI_STATUS FindSmbiosStructure(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8** Copy,
                               UINT16* Size, UINT16* Handle);

// The address of the byte at Offset of the first structure of Type, or with StringFlag 1 of the
// string that the field at Offset refers to; null when there is no such structure, the offset
// lies outside its formatted area, or the string does not exist. The address lies inside a copy
// that the editor keeps until the next call or until ReleaseSmbiosFieldPointer.
VOID* GetSmbiosFieldPointer(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8 Offset,
                            UINT64 StringFlag);
VOID ReleaseSmbiosFieldPointer(VOID);

// Changes one field or string of the first structure of Type and writes the structure back.
VOID UpdateSmbiosStructure(SMBIOS_ACCESS_PROTOCOL* Smbios, UINT8 Type, UINT8 Target,
                           const VOID* Data, UINT64 Mode);
SMBIOS_UPDATE_RESULT LastSmbiosUpdateResult(VOID);
