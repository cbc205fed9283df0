// The legacy identification area at the top of the F segment, and the write protection of the E
// and F segments once the legacy-region protocol is there.
#pragma once

#include "platform/efi_base.h"

constexpr UINT32 LEGACY_ID_AREA = 0xFFFC0;
constexpr UINT32 LEGACY_ID_AREA_LENGTH = 0x40;
constexpr UINT32 LEGACY_SEGMENTS = 0xE0000;
constexpr UINT32 LEGACY_SEGMENTS_LENGTH = 0x20000;

// The release date of this firmware build, MM/DD/YYYY in double quotes.
extern const CHAR8 FirmwareBuildDate[13];

// First hook of ReadyToBootHookList.
EFI_STATUS UpdateLegacyIdArea(VOID* Event, VOID* Context);
// Protocol-notify callback of the legacy-region protocol, armed by RegisterSmbiosUpdate.
EFI_STATUS LockLegacyRegionOnInstall(EFI_EVENT Event, VOID* Context);
VOID EFIAPI LockLegacyRegionOnInstallNotify(EFI_EVENT Event, VOID* Context);
// Characters 1 to 3 of a 10-byte copy of the family string, per board variant.
VOID SelectFamilyCode(CHAR8* Family);
