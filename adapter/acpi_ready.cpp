// The moment the driver waits for: its ACPI-ready notification, installed once the firmware's
// ACPI tables are in place, followed by the hardware-signature trigger. In OVMF the tables are
// installed before driver options are loaded, so the notification is installed as soon as the
// driver has registered for it; where the tables come later, when their RSDP is published as a
// configuration table.
#include "adapter/adapter_pieces.h"
#include "adapter/boot_services_slot.h"
#include "adapter/pi_acpi_sdt.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

EFI_REGISTER_PROTOCOL_NOTIFY gFirmwareRegisterProtocolNotify = nullptr;
BOOLEAN gListenerRegistered = 0;
BOOLEAN gAnnounced = 0;

BOOLEAN SameGuid(const EFI_GUID* A, const EFI_GUID* B) {
  return CompareMemory(A, B, sizeof(EFI_GUID)) == 0;
}

BOOLEAN AcpiTablesInstalled(VOID) {
  for (UINTN I = 0; I < gST->NumberOfTableEntries; I++) {
    const EFI_GUID* Guid = &gST->ConfigurationTable[I].VendorGuid;
    if (SameGuid(Guid, &gEfiAcpi20TableGuid) || SameGuid(Guid, &gEfiAcpi10TableGuid)) {
      return 1;
    }
  }
  return 0;
}

// Installs the notification and then the trigger, once, when both the tables and a listener
// are there.
VOID AnnounceAcpiReady(VOID) {
  if (gAnnounced || !gListenerRegistered || !AcpiTablesInstalled()) {
    return;
  }
  gAnnounced = 1;
  EFI_HANDLE Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gAcpiReadyProtocolGuid, EFI_NATIVE_INTERFACE, nullptr);
  Handle = nullptr;
  gBS->InstallProtocolInterface(&Handle, &gHardwareSignatureTriggerGuid, EFI_NATIVE_INTERFACE,
                                nullptr);
}

EFI_STATUS EFIAPI RegisterProtocolNotifyAndAnnounce(const EFI_GUID* Protocol, EFI_EVENT Event,
                                                    VOID** Registration) {
  EFI_STATUS Status = gFirmwareRegisterProtocolNotify(Protocol, Event, Registration);
  if (!EFI_ERROR(Status) && Protocol != nullptr && SameGuid(Protocol, &gAcpiReadyProtocolGuid)) {
    gListenerRegistered = 1;
    AnnounceAcpiReady();
  }
  return Status;
}

VOID EFIAPI OnAcpiTablePublished(EFI_EVENT Event, VOID* Context) {
  (void)Event;
  (void)Context;
  AnnounceAcpiReady();
}

}  // namespace

EFI_STATUS InstallAcpiReadyAnnouncer(VOID) {
  if (gFirmwareRegisterProtocolNotify != nullptr) {
    return EFI_ALREADY_STARTED;
  }
  static const EFI_GUID* const Groups[] = {&gEfiAcpi20TableGuid, &gEfiAcpi10TableGuid};
  for (const EFI_GUID* Group : Groups) {
    EFI_EVENT Event = nullptr;
    gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnAcpiTablePublished, nullptr, Group,
                       &Event);
  }
  ReplaceBootService(&gBS->RegisterProtocolNotify, RegisterProtocolNotifyAndAnnounce,
                     &gFirmwareRegisterProtocolNotify);
  return EFI_SUCCESS;
}
