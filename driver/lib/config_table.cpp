// Lookup of the system table's configuration tables by vendor GUID.
#include "lib/hob.h"
#include "platform/firmware.h"

VOID* LookupConfigurationTable(const EFI_SYSTEM_TABLE* SystemTable, const EFI_GUID* Guid) {
  if (SystemTable == nullptr || Guid == nullptr || SystemTable->ConfigurationTable == nullptr) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < SystemTable->NumberOfTableEntries; Index++) {
    const EFI_CONFIGURATION_TABLE* Entry = &SystemTable->ConfigurationTable[Index];
    // The first matching entry wins; later duplicates are not reached.
    if (CompareGuid(&Entry->VendorGuid, Guid)) {
      return Entry->VendorTable;
    }
  }
  return nullptr;
}

EFI_STATUS GetSystemConfigurationTable(const EFI_GUID* Guid, VOID** Table) {
  if (Table == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Table = LookupConfigurationTable(gST, Guid);
  // A failed lookup has already overwritten the caller's pointer with null. An entry whose
  // VendorTable is null also reports EFI_NOT_FOUND, as the lookup cannot tell it from a missing
  // one.
  return *Table != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}
