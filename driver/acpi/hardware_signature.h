// The FACS hardware signature: the configuration digest added to every FACS the FADTs name.
#pragma once

#include "platform/acpi_tables.h"

// The FACS addresses named by the FADTs that the walk saw: the 1.0b FADT's FIRMWARE_CTRL, and
// another FADT's FIRMWARE_CTRL and X_FIRMWARE_CTRL; 0 where none.
struct FACS_ADDRESSES {
  UINT64 Legacy;
  UINT64 Firmware32;
  UINT64 Firmware64;
};

// Walks the listed tables until a call fails or both FADT kinds have been seen.
VOID CollectFacsAddresses(EFI_ACPI_SUPPORT_PROTOCOL* Support, FACS_ADDRESSES* Addresses);

// Adds `Digest` to the HardwareSignature of the FACS at `Address` when it holds a FACS.
BOOLEAN AddToHardwareSignature(UINT64 Address, UINT32 Digest);

VOID EFIAPI UpdateHardwareSignature(EFI_EVENT Event, VOID* Context);
