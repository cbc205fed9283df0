// Protocol interfaces the driver calls, as tables of operations.
#pragma once

#include "platform/efi_base.h"

// SMBIOS access protocol of the firmware core. Only the operations at positions 12 to 14 are
// called; none of them takes the instance.
typedef EFI_STATUS(EFIAPI* SMBIOS_GET_STRUCTURE_BY_INDEX)(UINT16 Index, VOID** Copy, UINT16* Size);
typedef EFI_STATUS(EFIAPI* SMBIOS_GET_STRUCTURE_BY_TYPE)(UINT8 Type, UINT8 Instance, VOID** Copy,
                                                         UINT16* Size);
typedef EFI_STATUS(EFIAPI* SMBIOS_SET_STRUCTURE_BY_INDEX)(UINT16 Index, const VOID* Bytes,
                                                          UINT16 Size);

struct SMBIOS_ACCESS_PROTOCOL {
  VOID* Reserved[12];
  SMBIOS_GET_STRUCTURE_BY_INDEX SmbiosGetStructureByIndex;
  SMBIOS_GET_STRUCTURE_BY_TYPE SmbiosGetStructureByType;
  SMBIOS_SET_STRUCTURE_BY_INDEX SmbiosSetStructureByIndex;
};
static_assert(offsetof(SMBIOS_ACCESS_PROTOCOL, SmbiosGetStructureByIndex) == 12 * 8, "position 12");
static_assert(offsetof(SMBIOS_ACCESS_PROTOCOL, SmbiosSetStructureByIndex) == 14 * 8, "position 14");

// Legacy region protocol: opens and closes the shadow memory below 1 MiB for writing. Ranges are
// physical addresses; the granularity output is optional.
struct EFI_LEGACY_REGION_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_LEGACY_REGION_DECODE)(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start,
                                                     UINT32 Length, BOOLEAN* On);
typedef EFI_STATUS(EFIAPI* EFI_LEGACY_REGION_LOCK)(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start,
                                                   UINT32 Length, UINT32* Granularity);
struct EFI_LEGACY_REGION_PROTOCOL {
  EFI_LEGACY_REGION_DECODE Decode;
  EFI_LEGACY_REGION_LOCK Lock;
  EFI_LEGACY_REGION_LOCK BootLock;
  EFI_LEGACY_REGION_LOCK UnLock;
};

// Boot-script save protocol: Write(This, TableName, OpCode, ...). For an I/O write the variable
// part is (Width, Address as UINT64, Count as UINTN, Buffer).
struct EFI_BOOT_SCRIPT_SAVE_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_BOOT_SCRIPT_WRITE)(EFI_BOOT_SCRIPT_SAVE_PROTOCOL* This,
                                                  UINT16 TableName, UINT16 OpCode, ...);
typedef EFI_STATUS(EFIAPI* EFI_BOOT_SCRIPT_CLOSE_TABLE)(EFI_BOOT_SCRIPT_SAVE_PROTOCOL* This,
                                                        UINT16 TableName,
                                                        EFI_PHYSICAL_ADDRESS* Address);
struct EFI_BOOT_SCRIPT_SAVE_PROTOCOL {
  EFI_BOOT_SCRIPT_WRITE Write;
  EFI_BOOT_SCRIPT_CLOSE_TABLE CloseTable;
};

// S3 save-state protocol: Write(This, OpCode, ...) with no table name.
struct EFI_S3_SAVE_STATE_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_S3_SAVE_STATE_WRITE)(const EFI_S3_SAVE_STATE_PROTOCOL* This,
                                                    UINTN OpCode, ...);
struct EFI_S3_SAVE_STATE_PROTOCOL {
  EFI_S3_SAVE_STATE_WRITE Write;
  VOID* Insert;
  VOID* Label;
  VOID* Compare;
};

constexpr UINT16 EFI_ACPI_S3_RESUME_SCRIPT_TABLE = 0;
constexpr UINT16 EFI_BOOT_SCRIPT_IO_WRITE_OPCODE = 0;
enum EFI_BOOT_SCRIPT_WIDTH : UINT32 {
  EfiBootScriptWidthUint8 = 0,
  EfiBootScriptWidthUint16 = 1,
  EfiBootScriptWidthUint32 = 2,
  EfiBootScriptWidthUint64 = 3,
};
