// Filling the firmware core's SMBIOS structures with this machine's identity, once per boot.
#pragma once

#include "platform/efi_base.h"

// Start-up hook: arms the legacy-region lock and the SMBIOS update, and runs the update once.
EFI_STATUS RegisterSmbiosUpdate(VOID* Argument1, VOID* Argument2);
// Protocol-notify callback of the SMBIOS access protocol.
EFI_STATUS UpdateSmbiosTables(EFI_EVENT Event, VOID* Context);

// The pieces of the identity that have rules of their own.
VOID SelectOemIdString(CHAR8* Buffer);       // 33 bytes holding the first form
VOID FormatBoardIdText(CHAR8* Destination);  // 4 hexadecimal digits and a zero byte
// Design capacity in units of 10 mWh from mAh and mV, low 16 bits.
UINT16 BatteryDesignCapacity(UINT16 CapacityMah, UINT16 VoltageMv);
// The low bytes of a UCS-2 text (a record's packed, possibly unterminated 40-character field),
// at most 39 characters, zero-terminated (40 bytes).
VOID NarrowBatteryText(const VOID* Text, CHAR8* Destination);
