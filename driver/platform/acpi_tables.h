// ACPI table layouts the driver reads and changes, and the ACPI support protocol that lists the
// installed tables. Offsets are those of the published ACPI layouts; tables are packed.
#pragma once

#include "platform/efi_base.h"

constexpr UINT32 ACPI_TABLE_HEADER_SIZE = 36;
constexpr UINT32 ACPI_HEADER_LENGTH_OFFSET = 4;
constexpr UINT32 ACPI_HEADER_CHECKSUM_OFFSET = 9;

// Signatures as the 32-bit little-endian value of their four characters.
constexpr UINT32 AcpiSignature(char A, char B, char C, char D) {
  return (UINT32)(UINT8)A | (UINT32)(UINT8)B << 8 | (UINT32)(UINT8)C << 16 | (UINT32)(UINT8)D << 24;
}
constexpr UINT32 FADT_SIGNATURE = AcpiSignature('F', 'A', 'C', 'P');
constexpr UINT32 FACS_SIGNATURE = AcpiSignature('F', 'A', 'C', 'S');

// FADT fields: 32-bit FACS and DSDT addresses, and the 64-bit FACS address that the 1.0b layout
// (116 bytes) does not have.
constexpr UINT32 FADT_FIRMWARE_CTRL_OFFSET = 36;
constexpr UINT32 FADT_DSDT_OFFSET = 40;
constexpr UINT32 FADT_X_FIRMWARE_CTRL_OFFSET = 132;

// FACS: signature, length, and the hardware signature at byte 8; 64 bytes at least.
constexpr UINT32 FACS_LENGTH_OFFSET = 4;
constexpr UINT32 FACS_HARDWARE_SIGNATURE_OFFSET = 8;
constexpr UINT32 FACS_MIN_LENGTH = 64;

// Table versions of the ACPI support protocol, a bit mask.
typedef UINT32 EFI_ACPI_TABLE_VERSION;
constexpr EFI_ACPI_TABLE_VERSION EFI_ACPI_TABLE_VERSION_NONE = 1u << 0;
constexpr EFI_ACPI_TABLE_VERSION EFI_ACPI_TABLE_VERSION_1_0B = 1u << 1;
constexpr EFI_ACPI_TABLE_VERSION EFI_ACPI_TABLE_VERSION_2_0 = 1u << 2;
constexpr EFI_ACPI_TABLE_VERSION EFI_ACPI_TABLE_VERSION_3_0 = 1u << 3;

// The ACPI support protocol: GetAcpiTable gives the installed tables one by one, by index.
struct EFI_ACPI_SUPPORT_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_ACPI_GET_ACPI_TABLE)(EFI_ACPI_SUPPORT_PROTOCOL* This, INTN Index,
                                                    VOID** Table, EFI_ACPI_TABLE_VERSION* Version,
                                                    UINTN* Handle);
typedef EFI_STATUS(EFIAPI* EFI_ACPI_SET_ACPI_TABLE)(EFI_ACPI_SUPPORT_PROTOCOL* This, VOID* Table,
                                                    BOOLEAN Checksum,
                                                    EFI_ACPI_TABLE_VERSION Version, UINTN* Handle);
typedef EFI_STATUS(EFIAPI* EFI_ACPI_PUBLISH_TABLES)(EFI_ACPI_SUPPORT_PROTOCOL* This,
                                                    EFI_ACPI_TABLE_VERSION Version);
struct EFI_ACPI_SUPPORT_PROTOCOL {
  EFI_ACPI_GET_ACPI_TABLE GetAcpiTable;
  EFI_ACPI_SET_ACPI_TABLE SetAcpiTable;
  EFI_ACPI_PUBLISH_TABLES PublishTables;
};

// Platform data protocol of other firmware: only its second operation is called, with a buffer
// of at least 112 bytes whose first 109 bytes it fills.
constexpr UINTN PLATFORM_DATA_BUFFER_SIZE = 112;
constexpr UINTN PLATFORM_DATA_SIZE = 109;
typedef EFI_STATUS(EFIAPI* PLATFORM_DATA_OPERATION)(VOID* Buffer);
struct PLATFORM_DATA_PROTOCOL {
  PLATFORM_DATA_OPERATION First;
  PLATFORM_DATA_OPERATION GetPlatformData;
};

// Little-endian reads and writes of table fields at any alignment.
inline UINT32 ReadTable32(const UINT8* P) {
  return (UINT32)P[0] | (UINT32)P[1] << 8 | (UINT32)P[2] << 16 | (UINT32)P[3] << 24;
}
inline UINT64 ReadTable64(const UINT8* P) {
  return (UINT64)ReadTable32(P) | (UINT64)ReadTable32(P + 4) << 32;
}
inline VOID WriteTable32(UINT8* P, UINT32 Value) {
  P[0] = (UINT8)Value;
  P[1] = (UINT8)(Value >> 8);
  P[2] = (UINT8)(Value >> 16);
  P[3] = (UINT8)(Value >> 24);
}
inline VOID WriteTable16(UINT8* P, UINT16 Value) {
  P[0] = (UINT8)Value;
  P[1] = (UINT8)(Value >> 8);
}
