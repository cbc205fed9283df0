// The hardware-identity record: a disk's serial field and two SMBIOS strings, measured at every
// ready-to-boot and compared with the record another firmware component stored.
#pragma once

#include "platform/efi_base.h"

constexpr UINTN SYSTEM_CONFIG_SERIAL_SIZE = 20;
constexpr UINTN SYSTEM_CONFIG_STRING_SIZE = 40;

#pragma pack(push, 1)
struct SYSTEM_CONFIG_RECORD {
  UINT8 DiskSerial[SYSTEM_CONFIG_SERIAL_SIZE];     // IDENTIFY bytes 20 to 39, unswapped
  CHAR8 BatteryString[SYSTEM_CONFIG_STRING_SIZE];  // 4th string of SMBIOS type 22
  CHAR8 SystemString[SYSTEM_CONFIG_STRING_SIZE];   // 4th string of SMBIOS type 1
};
#pragma pack(pop)
static_assert(sizeof(SYSTEM_CONFIG_RECORD) == 100, "SYSTEM_CONFIG_RECORD");

// Fills DiskSerial from the last disk, in handle order, whose IDENTIFY data the firmware core's
// device record holds with device kind 0; leaves it as it is when there is none.
VOID ReadDiskSerialField(SYSTEM_CONFIG_RECORD* Record);

// A string (or, for the selectors, a formatted-area field) of the first SMBIOS structure of
// Type, inside a pool copy of the structure that the caller frees with FreePool. *Available is
// the number of bytes of the copy from the result on. Null (and no copy) when there is none.
const UINT8* GetSmbiosStringByNumber(UINT8 Type, UINT8 Number, VOID** Copy, UINTN* Available);

// True when the CMOS marker (bytes 0x79 to 0x7C) is nonzero and equals the marker of the
// "OptVar" copy; otherwise the CMOS marker is cleared and the result is false.
BOOLEAN CheckCmosMarker(VOID);
