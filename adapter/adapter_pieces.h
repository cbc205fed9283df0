// The pieces of the platform adapter. Each gives the driver, inside a firmware that lacks it,
// one protocol or service of the firmware the driver was written for, built over what is there.
// Every piece installs itself from the entry point, in the order of AdapterPieces.
#pragma once

#include "platform/efi_base.h"

typedef EFI_STATUS (*ADAPTER_PIECE)(VOID);

// The vendor GUID of the adapter's own test variables ("TestDsdt", "AcpiTableFacts").
inline constexpr EFI_GUID gPlatformAdapterVariableGuid = {
    0x7A3C6E52, 0x9B41, 0x4D0F, {0xA8, 0xE3, 0x51, 0xC2, 0xD9, 0x4B, 0x06, 0xF7}};

// The null-terminated list of pieces, run in order by the entry point.
extern const ADAPTER_PIECE AdapterPieces[];

// CreateEvent also accepts the event types 0x203 and 0x204, as events of the ready-to-boot and
// legacy-boot groups.
EFI_STATUS InstallEventTypeAdapter(VOID);
// The SMBIOS access operations at positions 12 to 14 of the instance under the SMBIOS protocol's
// GUID, beside the PI operations, which keep working.
EFI_STATUS InstallSmbiosAccessAdapter(VOID);
// A legacy-region protocol over the chipset's programmable attribute registers.
EFI_STATUS InstallLegacyRegion(VOID);
// The ACPI support protocol over the firmware's ACPI SDT protocol.
EFI_STATUS InstallAcpiSupport(VOID);
// The platform data protocol.
EFI_STATUS InstallPlatformData(VOID);
// For tests: the DSDT in the variable "TestDsdt" written over the firmware's DSDT.
EFI_STATUS InstallTestDsdt(VOID);
// The FADTs' FACS addresses in the variable "AcpiTableFacts", for tests.
EFI_STATUS RecordAcpiTableFacts(VOID);
// The ACPI-ready notification and then the hardware-signature trigger, once the ACPI tables are
// in place and the driver listens.
EFI_STATUS InstallAcpiReadyAnnouncer(VOID);
// The platform record protocol, with a record whose byte 0x14 is ADAPTER_PLATFORM_RECORD_BYTE.
constexpr UINT8 ADAPTER_PLATFORM_RECORD_BYTE = 0x51;
EFI_STATUS InstallPlatformRecordProtocol(VOID);
// GetVariable and SetVariable keep the driver's own names under the UEFI global variable GUID,
// which OVMF refuses, under gAdapterVariableGuid instead.
EFI_STATUS InstallVariableNameAdapter(VOID);
