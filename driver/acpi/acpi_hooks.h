// Hooks of the ACPI customisation: the NVS area's region in the DSDT and the FACS signature.
#pragma once

#include "platform/efi_base.h"

// Ready-for-ACPI hook: clears the NVS area and points the DSDT's EXBU region at it.
EFI_STATUS PatchDsdtNvsRegion(VOID* Event, VOID* Context);

// Start-up hook: arms UpdateHardwareSignature on the hardware-signature trigger protocol.
EFI_STATUS RegisterHardwareSignatureUpdate(VOID* ImageHandle, VOID* SystemTable);

// The DSDT's 32-bit address from the first FADT listed; 0 when there is none. Uses the ACPI
// support protocol that PatchDsdtNvsRegion located.
UINT64 FindDsdtAddress(VOID);
