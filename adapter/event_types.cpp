// The firmware's CreateEvent refuses the event types 0x203 (ready to boot) and 0x204 (legacy
// boot) that the driver creates its ready-to-boot and legacy-boot events with. The adapter puts
// its own CreateEvent into the boot services table, which creates those two as notify-signal
// events of the matching event group and passes every other type on unchanged.
#include "adapter/adapter_pieces.h"
#include "adapter/boot_services_slot.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

EFI_CREATE_EVENT gFirmwareCreateEvent = nullptr;

EFI_STATUS EFIAPI CreateEventWithGroupTypes(UINT32 Type, EFI_TPL NotifyTpl,
                                            EFI_EVENT_NOTIFY NotifyFunction, VOID* NotifyContext,
                                            EFI_EVENT* Event) {
  const EFI_GUID* Group = nullptr;
  if (Type == EFI_EVENT_SIGNAL_READY_TO_BOOT) {
    Group = &gEfiEventReadyToBootGuid;
  } else if (Type == EFI_EVENT_SIGNAL_LEGACY_BOOT) {
    Group = &gEfiEventLegacyBootGuid;
  }
  if (Group == nullptr) {
    return gFirmwareCreateEvent(Type, NotifyTpl, NotifyFunction, NotifyContext, Event);
  }
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, NotifyTpl, NotifyFunction, NotifyContext, Group,
                            Event);
}

}  // namespace

EFI_STATUS InstallEventTypeAdapter(VOID) {
  if (gFirmwareCreateEvent != nullptr) {
    return EFI_ALREADY_STARTED;
  }
  ReplaceBootService(&gBS->CreateEvent, CreateEventWithGroupTypes, &gFirmwareCreateEvent);
  return EFI_SUCCESS;
}
