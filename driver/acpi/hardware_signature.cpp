// Folds the configuration digest into the FACS hardware signature once the hardware-signature
// trigger protocol appears.
#include "acpi/hardware_signature.h"

#include "acpi/acpi_hooks.h"
#include "acpi/acpi_support.h"
#include "acpi/configuration_digest.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

// Waits for a trigger protocol and then adds the configuration digest to the hardware signature of
// the FACS tables. RegisterHardwareSignatureUpdate ties an event to the protocol's installation;
// the event runs UpdateHardwareSignature, which computes the digest, collects up to three
// addresses from the FADTs and passes them to AddToHardwareSignature. The callback closes its own
// event on both of its paths, because a second run would add the digest again.
static EFI_EVENT mHardwareSignatureEvent;
static VOID* mHardwareSignatureRegistration;

// An FADT too short for a field has no such field: its address counts as 0.
static UINT64 FadtField32(const UINT8* Fadt, UINT32 Offset) {
  return AcpiTableLength(Fadt) >= Offset + 4 ? ReadTable32(Fadt + Offset) : 0;
}

static UINT64 FadtField64(const UINT8* Fadt, UINT32 Offset) {
  return AcpiTableLength(Fadt) >= Offset + 8 ? ReadTable64(Fadt + Offset) : 0;
}

VOID CollectFacsAddresses(EFI_ACPI_SUPPORT_PROTOCOL* Support, FACS_ADDRESSES* Addresses) {
  // Cleared first, since the walk may return early and the caller uses the addresses without a
  // status; 0 means there is nothing to update.
  Addresses->Legacy = 0;
  Addresses->Firmware32 = 0;
  Addresses->Firmware64 = 0;
  BOOLEAN SeenLegacy = 0;
  BOOLEAN SeenOther = 0;
  for (INTN Index = 0; !(SeenLegacy && SeenOther); ++Index) {
    const UINT8* Fadt = nullptr;
    EFI_ACPI_TABLE_VERSION Version = 0;
    if (EFI_ERROR(GetListedTable(Support, Index, FADT_SIGNATURE, ACPI_TABLE_HEADER_SIZE, &Fadt,
                                 &Version))) {
      return;
    }
    // The call can succeed without yielding an FADT; the walk then goes on to the next index.
    if (Fadt == nullptr) {
      continue;
    }
    // A further FADT of a kind already seen overwrites the earlier addresses while the other kind
    // is still missing.
    if (Version == EFI_ACPI_TABLE_VERSION_1_0B) {
      Addresses->Legacy = FadtField32(Fadt, FADT_FIRMWARE_CTRL_OFFSET);
      SeenLegacy = 1;
    } else {
      Addresses->Firmware32 = FadtField32(Fadt, FADT_FIRMWARE_CTRL_OFFSET);
      Addresses->Firmware64 = FadtField64(Fadt, FADT_X_FIRMWARE_CTRL_OFFSET);
      SeenOther = 1;
    }
  }
}

// Only memory that holds a FACS (its signature, and a length that covers the fixed part) is
// changed; anything else at the address is left alone.
BOOLEAN AddToHardwareSignature(UINT64 Address, UINT32 Digest) {
  // Written as a subtraction because Address + FACS_MIN_LENGTH could wrap past the top of the
  // address space and pass the test.
  if (Address == 0 || Address > ~(UINT64)0 - FACS_MIN_LENGTH) {
    return 0;
  }
  UINT8* Facs = (UINT8*)(UINTN)Address;
  if (ReadTable32(Facs) != FACS_SIGNATURE ||
      ReadTable32(Facs + FACS_LENGTH_OFFSET) < FACS_MIN_LENGTH) {
    return 0;
  }
  UINT8* Signature = Facs + FACS_HARDWARE_SIGNATURE_OFFSET;
  // The sum wraps at 32 bits and keeps the existing value as its base: 0xFFFFFFFF plus 2 gives 1.
  // An operating system compares this field when it resumes from hibernation, so a changed
  // configuration shows up there.
  WriteTable32(Signature, ReadTable32(Signature) + Digest);
  return 1;
}

VOID EFIAPI UpdateHardwareSignature(EFI_EVENT Event, VOID* Context) {
  (void)Context;
  EFI_ACPI_SUPPORT_PROTOCOL* Support = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiAcpiSupportProtocolGuid, nullptr, (VOID**)&Support)) ||
      Support == nullptr) {
    gBS->CloseEvent(Event);
    return;
  }
  // A digest of 0, the result when the CRC service fails, leaves the signatures as they were.
  UINT32 Digest = ComputeConfigurationDigest();
  FACS_ADDRESSES Addresses;
  CollectFacsAddresses(Support, &Addresses);
  // The addresses are handled independently, so two fields naming the same FACS add the digest to
  // it twice.
  AddToHardwareSignature(Addresses.Legacy, Digest);
  AddToHardwareSignature(Addresses.Firmware32, Digest);
  AddToHardwareSignature(Addresses.Firmware64, Digest);
  gBS->CloseEvent(Event);
}

EFI_STATUS RegisterHardwareSignatureUpdate(VOID* ImageHandle, VOID* SystemTable) {
  (void)ImageHandle;
  (void)SystemTable;
  // The event must exist before the registration below, which takes it as the object to signal.
  EFI_STATUS Status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, UpdateHardwareSignature,
                                       nullptr, &mHardwareSignatureEvent);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return gBS->RegisterProtocolNotify(&gHardwareSignatureTriggerGuid, mHardwareSignatureEvent,
                                     &mHardwareSignatureRegistration);
}
