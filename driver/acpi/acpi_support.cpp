/*
 * Checks one listed ACPI table per call for callers that walk by index, and computes checksums for
 * changed tables.
 */
#include "acpi/acpi_support.h"

EFI_STATUS GetListedTable(EFI_ACPI_SUPPORT_PROTOCOL* Support, INTN Index, UINT32 Signature,
                          UINT32 MinimumLength, const UINT8** Table,
                          EFI_ACPI_TABLE_VERSION* Version) {
  VOID* Listed = nullptr;
  EFI_ACPI_TABLE_VERSION ListedVersion = 0;
  UINTN Handle = 0;
  *Table = nullptr;
  EFI_STATUS Status = Support->GetAcpiTable(Support, Index, &Listed, &ListedVersion, &Handle);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  const UINT8* Bytes = static_cast<const UINT8*>(Listed);
  // A different signature also returns success with a null Table, so callers must test both.
  if (Bytes == nullptr || ReadTable32(Bytes) != Signature ||
      AcpiTableLength(Bytes) < MinimumLength) {
    return EFI_SUCCESS;
  }
  *Table = Bytes;
  if (Version != nullptr) {
    *Version = ListedVersion;
  }
  return EFI_SUCCESS;
}

// The existing checksum byte counts too unless zeroed beforehand.
UINT8 AcpiTableChecksum(const UINT8* Table, UINT32 Length) {
  UINT8 Sum = 0;
  for (UINT32 I = 0; I < Length; ++I) {
    Sum = static_cast<UINT8>(Sum + Table[I]);
  }
  // Modulo 256: a sum of 0xF0 gives 0x10.
  return static_cast<UINT8>(0 - Sum);
}
