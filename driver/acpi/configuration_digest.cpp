// The configuration digest: identification strings, then the providers' items, then the
// platform data block, packed from byte 0; its CRC-32 is taken over all 1024 bytes.
#include "acpi/configuration_digest.h"

#include "core/firmware_id_strings.h"
#include "lib/memory.h"
#include "platform/acpi_tables.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

// Packs a description of the machine's configuration into a fixed buffer and reduces it to one
// CRC-32. A write position is handed from the firmware strings to the provider items and on to the
// platform block, so what one step adds decides where the next begins. Items carry no separators
// or lengths, and the order of the two lists is therefore part of the result: reordering or
// resizing an item changes the CRC.
static constexpr UINTN SETUP_VARIABLE_SIZE = 415;
static constexpr UINTN OEM_SETUP_DATA_SIZE = 102;
static constexpr CHAR8 SATA_PLACEHOLDER[] = "DummySATAHDDInfo";
static constexpr CHAR8 THUNDERBOLT_PLACEHOLDER[] = "DummyThunderboltInfo";

extern "C" {
// Both lists end with a null entry, which is what stops the loops over them.
const CHAR8* const FirmwareIdStringList[] = {FirmwareFamilyString, FirmwarePlatformString,
                                             FirmwareVersionString, nullptr};
const CONFIG_DIGEST_PROVIDER ConfigDigestProviderList[] = {
    DigestSataPlaceholder, DigestThunderboltPlaceholder, DigestSetupCrc,
    DigestOemSetupData,    DigestPlatformKeyPresence,    nullptr};
}

UINT8 DigestSataPlaceholder(UINT8* Scratch) {
  // The terminator is left out of the item: the text takes 16 bytes.
  CopyMemory(Scratch, SATA_PLACEHOLDER, sizeof SATA_PLACEHOLDER - 1);
  return sizeof SATA_PLACEHOLDER - 1;
}

UINT8 DigestThunderboltPlaceholder(UINT8* Scratch) {
  CopyMemory(Scratch, THUNDERBOLT_PLACEHOLDER, sizeof THUNDERBOLT_PLACEHOLDER - 1);
  return sizeof THUNDERBOLT_PLACEHOLDER - 1;
}

// A size reported beyond the buffer given is taken as the buffer's size: nothing past it is read.
UINT8 DigestSetupCrc(UINT8* Scratch) {
  UINT8 Setup[SETUP_VARIABLE_SIZE];
  UINTN Size = sizeof Setup;
  // A failed read, which includes a variable larger than 415 bytes, drops the item from the digest
  // instead of hashing a partly filled buffer.
  if (EFI_ERROR(gRT->GetVariable(u"Setup", &gSetupVariableGuid, nullptr, &Size, Setup))) {
    return 0;
  }
  UINT32 Crc = 0;
  gBS->CalculateCrc32(Setup, Size < sizeof Setup ? Size : sizeof Setup, &Crc);
  WriteTable32(Scratch, Crc);
  return 4;
}

UINT8 DigestOemSetupData(UINT8* Scratch) {
  // The variable is read straight into the scratch buffer. Its limit of 102 bytes also keeps the
  // length within the 8-bit return value.
  UINTN Size = OEM_SETUP_DATA_SIZE;
  if (EFI_ERROR(gRT->GetVariable(u"QVSetupData", &gOemVariableGuid, nullptr, &Size, Scratch))) {
    return 0;
  }
  return (UINT8)(Size < OEM_SETUP_DATA_SIZE ? Size : OEM_SETUP_DATA_SIZE);
}

UINT8 DigestPlatformKeyPresence(UINT8* Scratch) {
  // A zero-size read asks about existence without fetching the key: a present variable answers
  // with a buffer-too-small error. Any status other than EFI_NOT_FOUND therefore counts as
  // present.
  UINTN Size = 0;
  EFI_STATUS Status = gRT->GetVariable(u"PK", &gEfiGlobalVariableGuid, nullptr, &Size, nullptr);
  Scratch[0] = Status == EFI_NOT_FOUND ? '0' : '1';
  return 1;
}

// Appends the identification strings; returns the position after them.
static UINTN AppendFirmwareStrings(UINT8* Digest) {
  UINTN Position = 0;
  // The loop checks the room for the following string before it goes round, so the first one needs
  // its own check here.
  if (AsciiStrLen(FirmwareIdStringList[0]) > CONFIG_DIGEST_SIZE) {
    return 0;
  }
  for (UINTN I = 0; FirmwareIdStringList[I] != nullptr; ++I) {
    UINTN Length = AsciiStrLen(FirmwareIdStringList[I]);
    CopyMemory(Digest + Position, FirmwareIdStringList[I], Length);
    Position += Length;
    const CHAR8* Next = FirmwareIdStringList[I + 1];
    // At position 1000 a next string of 24 characters still fits; one of 25 ends the list, and the
    // strings after it are dropped too.
    if (Next != nullptr && Position + AsciiStrLen(Next) > CONFIG_DIGEST_SIZE) {
      break;
    }
  }
  return Position;
}

static UINTN AppendProviderItems(UINT8* Digest, UINTN Position) {
  UINT8 Scratch[CONFIG_DIGEST_SIZE];
  // The buffer is cleared once, not between providers, so bytes of an earlier item can remain
  // behind a shorter one. They stay out of the digest because just Length bytes are copied.
  SetMemory(Scratch, 0, sizeof Scratch);
  for (UINTN I = 0; ConfigDigestProviderList[I] != nullptr && Position < CONFIG_DIGEST_SIZE; ++I) {
    UINT8 Length = ConfigDigestProviderList[I](Scratch);
    if (Length == 0) {
      continue;
    }
    // An item that does not fit ends the list; a later, shorter one is not tried. An empty item,
    // by contrast, is skipped and leaves no gap.
    if (Position + Length > CONFIG_DIGEST_SIZE) {
      break;
    }
    CopyMemory(Digest + Position, Scratch, Length);
    Position += Length;
  }
  return Position;
}

static VOID AppendPlatformData(UINT8* Digest, UINTN Position) {
  PLATFORM_DATA_PROTOCOL* PlatformData = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gPlatformDataProtocolGuid, nullptr, (VOID**)&PlatformData)) ||
      PlatformData == nullptr) {
    return;
  }
  UINT8 Buffer[PLATFORM_DATA_BUFFER_SIZE];
  // Cleared so that bytes the call leaves unwritten are zero, not stack contents that would alter
  // the CRC.
  SetMemory(Buffer, 0, sizeof Buffer);
  if (PlatformData->GetPlatformData(Buffer) == EFI_SUCCESS &&
      Position + PLATFORM_DATA_SIZE < CONFIG_DIGEST_SIZE) {
    CopyMemory(Digest + Position, Buffer, PLATFORM_DATA_SIZE);
  }
}

VOID BuildConfigurationDigest(UINT8* Digest) {
  // The CRC covers the unused tail as well, so it has to be zero for equal configurations to give
  // equal results.
  SetMemory(Digest, 0, CONFIG_DIGEST_SIZE);
  UINTN Position = AppendFirmwareStrings(Digest);
  Position = AppendProviderItems(Digest, Position);
  AppendPlatformData(Digest, Position);
}

UINT32 ComputeConfigurationDigest(VOID) {
  UINT8 Digest[CONFIG_DIGEST_SIZE];
  BuildConfigurationDigest(Digest);
  UINT32 Crc = 0;
  if (EFI_ERROR(gBS->CalculateCrc32(Digest, sizeof Digest, &Crc))) {
    return 0;
  }
  return Crc;
}
