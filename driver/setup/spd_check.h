// The SPD check of the memory module at SMBus address 0x50: for memory types before DDR3, byte
// 63 must be the 8-bit sum of bytes 0 to 62; a mismatch stops the boot.
#pragma once

#include "platform/efi_smbus.h"

constexpr UINT8 SPD_MODULE_ADDRESS = 0x50;
constexpr UINT8 EC_FATAL_ERROR_CODE = 0x6A;
constexpr UINT8 FATAL_ERROR_SPD_CHECKSUM = 3;

VOID EFIAPI CheckSpdChecksum(EFI_EVENT Event, VOID* Context);
EFI_STATUS ReadSpdByte(const EFI_SMBUS_HC_PROTOCOL* Smbus, UINT8 Address, UINT8 Offset,
                       UINT8* Value);
BOOLEAN PlatformMemoryCheck(VOID);
// Writes the code's EC byte to EC RAM 0x6A and halts the boot.
[[noreturn]] VOID ReportFatalErrorToEc(UINT8 Code);
