/*
 * Fills the fixed identification area with firmware strings and write-protects the E and F
 * segments. UpdateLegacyIdArea unlocks the area, adapts a local copy of the family string to the
 * board straps, writes family, platform, version and date, then locks the area again.
 * LockLegacyRegionOnInstall is a separate path that locks both segments whole and closes its
 * event. Both look the legacy-region protocol up anew on each call and return the lookup's status
 * when it is missing.
 */
#include "legacy/legacy_id_area.h"

#include "core/firmware_id_strings.h"
#include "hw/board_straps.h"
#include "lib/memory.h"
#include "platform/arch.h"
#include "platform/efi_guids.h"
#include "platform/efi_protocols.h"
#include "platform/firmware.h"

const CHAR8 FirmwareBuildDate[13] = "\"04/18/2018\"";

namespace {

// Characters 1 to 3 of the family string for each board variant.
struct FAMILY_CODE {
  BOOLEAN Bit1NotBit2;
  BOOLEAN Bit3;
  BOOLEAN Bit4;
  CHAR8 Code[4];
};

// clang-format off
constexpr FAMILY_CODE kFamilyCodes[] = {
    // bit 1 not 2, bit 3, bit 4
    {true,  true,  false, "83 "}, {true,  true,  true,  "83 "},
    {true,  false, true,  "43M"}, {true,  false, false, "43 "},
    {false, true,  true,  "83M"}, {false, true,  false, "89 "},
    {false, false, true,  "43M"}, {false, false, false, "49 "},
};
// clang-format on

// Copies to a physical address below 1 MiB, byte by byte through the architecture seam, so that
// the machine sees every write.
VOID CopyToPhysical(UINT32 Address, const CHAR8* Source, UINTN Length) {
  for (UINTN Index = 0; Index < Length; Index++) {
    ArchMmioWrite8(Address + Index, static_cast<UINT8>(Source[Index]));
  }
}

EFI_LEGACY_REGION_PROTOCOL* LocateLegacyRegion(EFI_STATUS* Status) {
  VOID* Interface = nullptr;
  *Status = gBS->LocateProtocol(&gEfiLegacyRegionProtocolGuid, nullptr, &Interface);
  return EFI_ERROR(*Status) ? nullptr : static_cast<EFI_LEGACY_REGION_PROTOCOL*>(Interface);
}

}  // namespace

VOID SelectFamilyCode(CHAR8* Family) {
  BOOLEAN First = IsBoardStrapBit1NotBit2();
  // When neither strap test holds, the family string keeps its built-in characters. Past this
  // point First == false means bit 2 without bit 1, and the table has a row for each of the eight
  // combinations, so one matches.
  if (!First && !IsBoardStrapBit2NotBit1()) {
    return;
  }
  BOOLEAN Bit3 = IsBoardStrapBit3Set();
  BOOLEAN Bit4 = IsBoardStrapBit4Set();
  for (const FAMILY_CODE& Entry : kFamilyCodes) {
    if (Entry.Bit1NotBit2 == First && Entry.Bit3 == Bit3 && Entry.Bit4 == Bit4) {
      // Three characters go in without the terminator, so the rest of the string survives: First
      // true, Bit3 false, Bit4 true puts "43M" at indexes 1 to 3.
      CopyMemory(Family + 1, Entry.Code, 3);
      return;
    }
  }
}

EFI_STATUS UpdateLegacyIdArea(VOID*, VOID*) {
  EFI_STATUS Status;
  EFI_LEGACY_REGION_PROTOCOL* Region = LocateLegacyRegion(&Status);
  if (Region == nullptr) {
    return Status;
  }
  EFI_STATUS Unlocked = Region->UnLock(Region, LEGACY_ID_AREA, LEGACY_ID_AREA_LENGTH, nullptr);
  CHAR8 Family[sizeof(FirmwareFamilyString)];
  CHAR8 Platform[sizeof(FirmwarePlatformString)];
  CHAR8 Version[sizeof(FirmwareVersionString)];
  CHAR8 Date[sizeof(FirmwareBuildDate)];
  CopyMemory(Family, FirmwareFamilyString, sizeof(Family));
  CopyMemory(Platform, FirmwarePlatformString, sizeof(Platform));
  CopyMemory(Version, FirmwareVersionString, sizeof(Version));
  CopyMemory(Date, FirmwareBuildDate, sizeof(Date));
  SelectFamilyCode(Family);
  CopyToPhysical(0xFFFC0, Family, sizeof(Family));
  // The version goes after the platform string, its first character over that terminator.
  CopyToPhysical(0xFFFD0, Platform, sizeof(Platform));
  CopyToPhysical(0xFFFD8, Version, sizeof(Version));
  // The PC firmware date, MM/DD/YY without a terminator.
  CopyToPhysical(0xFFFF5, Date + 1, 6);
  // Index 0 of Date is the opening quote, so 1 to 6 hold month and day with their slashes, and 9
  // and 10 the last two year digits. The pieces join up: 0xFFFF5 + 6 = 0xFFFFB.
  CopyToPhysical(0xFFFFB, Date + 9, 2);
  Region->Lock(Region, LEGACY_ID_AREA, LEGACY_ID_AREA_LENGTH, nullptr);
  return Unlocked;
}

EFI_STATUS LockLegacyRegionOnInstall(EFI_EVENT Event, VOID*) {
  EFI_STATUS Status;
  EFI_LEGACY_REGION_PROTOCOL* Region = LocateLegacyRegion(&Status);
  if (Region == nullptr) {
    return Status;
  }
  Region->Lock(Region, LEGACY_SEGMENTS, LEGACY_SEGMENTS_LENGTH, nullptr);
  // Closing the event makes this a one-time job; the early return above leaves it open, so a later
  // signal can try again.
  return gBS->CloseEvent(Event);
}

VOID EFIAPI LockLegacyRegionOnInstallNotify(EFI_EVENT Event, VOID* Context) {
  LockLegacyRegionOnInstall(Event, Context);
}
