// The PI specification's SMBIOS protocol, as the firmware installs it under the SMBIOS GUID.
#pragma once

#include "platform/efi_base.h"

typedef UINT16 EFI_SMBIOS_HANDLE;
typedef UINT8 EFI_SMBIOS_TYPE;
// GetNext from this handle starts at the first structure.
constexpr EFI_SMBIOS_HANDLE SMBIOS_HANDLE_PI_RESERVED = 0xFFFE;

struct EFI_SMBIOS_TABLE_HEADER {
  UINT8 Type;
  UINT8 Length;
  UINT16 Handle;
};

struct EFI_SMBIOS_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_ADD)(const EFI_SMBIOS_PROTOCOL* This,
                                           EFI_HANDLE ProducerHandle,
                                           EFI_SMBIOS_HANDLE* SmbiosHandle,
                                           EFI_SMBIOS_TABLE_HEADER* Record);
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_UPDATE_STRING)(const EFI_SMBIOS_PROTOCOL* This,
                                                     EFI_SMBIOS_HANDLE* SmbiosHandle,
                                                     UINTN* StringNumber, CHAR8* String);
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_REMOVE)(const EFI_SMBIOS_PROTOCOL* This,
                                              EFI_SMBIOS_HANDLE SmbiosHandle);
typedef EFI_STATUS(EFIAPI* EFI_SMBIOS_GET_NEXT)(const EFI_SMBIOS_PROTOCOL* This,
                                                EFI_SMBIOS_HANDLE* SmbiosHandle,
                                                EFI_SMBIOS_TYPE* Type,
                                                EFI_SMBIOS_TABLE_HEADER** Record,
                                                EFI_HANDLE* ProducerHandle);

struct EFI_SMBIOS_PROTOCOL {
  EFI_SMBIOS_ADD Add;
  EFI_SMBIOS_UPDATE_STRING UpdateString;
  EFI_SMBIOS_REMOVE Remove;
  EFI_SMBIOS_GET_NEXT GetNext;
  UINT8 MajorVersion;
  UINT8 MinorVersion;
};
static_assert(sizeof(EFI_SMBIOS_PROTOCOL) == 40, "PI SMBIOS protocol");
