// Reading the tables that the ACPI support protocol lists, and the checksum of a changed table.
#pragma once

#include "platform/acpi_tables.h"

// The table at `Index`, when the call succeeds and gives a table whose header holds at least
// `MinimumLength` bytes (by its Length field). A failing call ends a walk: EFI_NOT_FOUND or the
// call's error. A table that is too short gives EFI_SUCCESS and a null `Table`.
EFI_STATUS GetListedTable(EFI_ACPI_SUPPORT_PROTOCOL* Support, INTN Index, UINT32 Signature,
                          UINT32 MinimumLength, const UINT8** Table,
                          EFI_ACPI_TABLE_VERSION* Version);

// The FADT's length by its header.
inline UINT32 AcpiTableLength(const UINT8* Table) {
  return ReadTable32(Table + ACPI_HEADER_LENGTH_OFFSET);
}

// The value that makes the byte sum of the table's `Length` bytes zero.
UINT8 AcpiTableChecksum(const UINT8* Table, UINT32 Length);
