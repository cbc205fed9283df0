// Configuration-table and HOB-list lookup.
#pragma once

#include "core/platform/efi_tables.h"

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

// A HOB walk examines at most this many HOBs, so that a list without its end-of-list HOB still
// ends.
constexpr UINTN MAX_HOBS_PER_WALK = 0x10000;

VOID* LookupConfigurationTable(const EFI_SYSTEM_TABLE* SystemTable, const EFI_GUID* Guid);
EFI_STATUS GetSystemConfigurationTable(const EFI_GUID* Guid, VOID** Table);
BOOLEAN CompareGuid(const EFI_GUID* First, const EFI_GUID* Second);
VOID* GetNextHob(UINT16 Type, const VOID* Position);
EFI_STATUS LocateGuidExtensionHob(VOID** Position, const EFI_GUID* Name, VOID** Data,
                                  UINTN* DataSize);
