/*
 * Wraps the boot services to create notify-signal events of two kinds: one tied to the
 * installation of a protocol, the other a member of the ready-to-boot event group.
 */
#include "core/driver_services.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

EFI_STATUS RegisterProtocolCallback(const EFI_GUID* Protocol, EFI_EVENT_NOTIFY NotifyFunction,
                                    VOID* NotifyContext, EFI_EVENT* Event, VOID** Registration) {
  EFI_STATUS Status =
      gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NotifyFunction, NotifyContext, Event);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The event has to exist first, because the registration takes its handle.
  return gBS->RegisterProtocolNotify(Protocol, *Event, Registration);
}

static VOID EFIAPI IgnoreNotify(EFI_EVENT, VOID*) {}

EFI_STATUS CreateReadyToBootGroupEvent(EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                       VOID* NotifyContext, EFI_EVENT* Event) {
  // CreateEventEx rejects a null function for a notify-signal event, so a caller that passes none
  // gets the empty one.
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, NotifyTpl,
                            NotifyFunction != nullptr ? NotifyFunction : IgnoreNotify,
                            NotifyContext, &gEfiEventReadyToBootGuid, Event);
}
