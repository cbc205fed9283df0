// The PI specification's ACPI system description table protocol, through which the firmware
// lists its installed ACPI tables, and the configuration-table GUIDs of the ACPI RSDP.
#pragma once

#include "platform/acpi_tables.h"

inline constexpr EFI_GUID gEfiAcpiSdtProtocolGuid = {
    0xEB97088E, 0xCFDF, 0x49C6, {0xBE, 0x4B, 0xD9, 0x06, 0xA5, 0xB2, 0x0E, 0x86}};
inline constexpr EFI_GUID gEfiAcpi20TableGuid = {
    0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
inline constexpr EFI_GUID gEfiAcpi10TableGuid = {
    0xEB9D2D30, 0x2D88, 0x11D3, {0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

// GetAcpiTable gives the installed tables by index, without the instance; the operations after
// it are not used here.
typedef EFI_STATUS(EFIAPI* EFI_ACPI_SDT_GET_ACPI_TABLE)(UINTN Index, VOID** Table,
                                                        EFI_ACPI_TABLE_VERSION* Version,
                                                        UINTN* TableKey);
struct EFI_ACPI_SDT_PROTOCOL {
  EFI_ACPI_TABLE_VERSION AcpiVersion;
  EFI_ACPI_SDT_GET_ACPI_TABLE GetAcpiTable;
  VOID* RegisterNotify;
  VOID* Open;
  VOID* OpenSdt;
  VOID* Close;
  VOID* GetChild;
  VOID* GetOption;
  VOID* SetOption;
  VOID* FindPath;
};
static_assert(offsetof(EFI_ACPI_SDT_PROTOCOL, GetAcpiTable) == 8, "SDT protocol layout");
