// The platform record protocol of the platform: GetPlatformRecord, at position 0 of the
// instance, hands out a pointer to a platform information record.
#pragma once

#include "platform/efi_base.h"

struct PLATFORM_RECORD_PROTOCOL;
typedef EFI_STATUS(EFIAPI* PLATFORM_GET_RECORD)(PLATFORM_RECORD_PROTOCOL* This, UINTN Index,
                                                VOID** Record);

struct PLATFORM_RECORD_PROTOCOL {
  PLATFORM_GET_RECORD GetPlatformRecord;
};

constexpr UINTN PLATFORM_RECORD_BYTE_OFFSET = 0x14;
