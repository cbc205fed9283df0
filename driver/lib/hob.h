// Configuration-table and HOB-list lookup.
#pragma once

#include "platform/efi_tables.h"

constexpr UINT16 EFI_HOB_TYPE_HANDOFF = 0x0001;
constexpr UINT16 EFI_HOB_TYPE_GUID_EXTENSION = 0x0004;
constexpr UINT16 EFI_HOB_TYPE_END_OF_HOB_LIST = 0xFFFF;

struct EFI_HOB_GENERIC_HEADER {
  UINT16 HobType;
  UINT16 HobLength;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_HOB_GENERIC_HEADER) == 8, "HOB header");

struct EFI_HOB_GUID_TYPE {
  EFI_HOB_GENERIC_HEADER Header;
  EFI_GUID Name;
};
static_assert(sizeof(EFI_HOB_GUID_TYPE) == 24, "GUID-extension HOB header");

// The hand-off information HOB that begins every HOB list.
struct EFI_HOB_HANDOFF_INFO_TABLE {
  EFI_HOB_GENERIC_HEADER Header;
  UINT32 Version;
  UINT32 BootMode;
  UINT64 EfiMemoryTop;
  UINT64 EfiMemoryBottom;
  UINT64 EfiFreeMemoryTop;
  UINT64 EfiFreeMemoryBottom;
  UINT64 EfiEndOfHobList;  // where the end-of-list HOB begins
};
static_assert(sizeof(EFI_HOB_HANDOFF_INFO_TABLE) == 56, "hand-off information HOB");

VOID* LookupConfigurationTable(const EFI_SYSTEM_TABLE* SystemTable, const EFI_GUID* Guid);
EFI_STATUS GetSystemConfigurationTable(const EFI_GUID* Guid, VOID** Table);
BOOLEAN CompareGuid(const EFI_GUID* First, const EFI_GUID* Second);

// The first byte after the HOB list that begins at HobList: the end of its end-of-list HOB, at
// the address its hand-off HOB gives. Null when HobList is null or does not begin with a
// hand-off HOB whose end-of-list address lies at or after the hand-off HOB's own end.
const VOID* GetHobListEnd(const VOID* HobList);
// Walks cover the HOBs that lie wholly before ListEnd (from GetHobListEnd).
VOID* GetNextHob(UINT16 Type, const VOID* Position, const VOID* ListEnd);
EFI_STATUS LocateGuidExtensionHob(VOID** Position, const VOID* ListEnd, const EFI_GUID* Name,
                                  VOID** Data, UINTN* DataSize);
