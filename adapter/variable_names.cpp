// OVMF's variable service refuses every name under the UEFI global variable GUID that UEFI does
// not define. The firmware the driver was written for keeps a few of its own variables under
// that GUID: the device requests and module IDs of the ready-to-boot work and the published
// factory defaults. The adapter wraps GetVariable and SetVariable so that these names, under the
// global GUID, are kept under the adapter's own vendor GUID instead; every other variable goes to
// the firmware unchanged. The wrap is undone at ExitBootServices, before the adapter's memory is
// given to the operating system.
#include "adapter/adapter_pieces.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

const CHAR16* const kAdaptedNames[] = {
    u"OEMDeviceStatus", u"BTModuleID",          u"ComboBTModuleID", u"WiMAXModuleID",
    u"SetupDefault",    u"PlatformLangDefault", u"TimeOutDefault",  nullptr,
};

EFI_GET_VARIABLE gFirmwareGetVariable = nullptr;
EFI_SET_VARIABLE gFirmwareSetVariable = nullptr;
EFI_EVENT gExitBootServicesEvent = nullptr;

BOOLEAN SameName(const CHAR16* First, const CHAR16* Second) {
  for (; *First != 0 && *First == *Second; First++, Second++) {
  }
  return *First == *Second;
}

// The GUID the variable is really kept under.
const EFI_GUID* KeptUnder(const CHAR16* Name, const EFI_GUID* Guid) {
  if (Name == nullptr || Guid == nullptr ||
      CompareMemory(Guid, &gEfiGlobalVariableGuid, sizeof(EFI_GUID)) != 0) {
    return Guid;
  }
  for (const CHAR16* const* Adapted = kAdaptedNames; *Adapted != nullptr; Adapted++) {
    if (SameName(Name, *Adapted)) {
      return &gAdapterVariableGuid;
    }
  }
  return Guid;
}

EFI_STATUS EFIAPI AdaptedGetVariable(const CHAR16* Name, const EFI_GUID* Guid, UINT32* Attributes,
                                     UINTN* DataSize, VOID* Data) {
  return gFirmwareGetVariable(Name, KeptUnder(Name, Guid), Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI AdaptedSetVariable(const CHAR16* Name, const EFI_GUID* Guid, UINT32 Attributes,
                                     UINTN DataSize, const VOID* Data) {
  return gFirmwareSetVariable(Name, KeptUnder(Name, Guid), Attributes, DataSize, Data);
}

VOID SealRuntimeServices(VOID) {
  UINT32 Crc = 0;
  gRT->Hdr.CRC32 = 0;
  gBS->CalculateCrc32(gRT, gRT->Hdr.HeaderSize, &Crc);
  gRT->Hdr.CRC32 = Crc;
}

VOID EFIAPI RestoreVariableServices(EFI_EVENT, VOID*) {
  gRT->GetVariable = gFirmwareGetVariable;
  gRT->SetVariable = gFirmwareSetVariable;
  SealRuntimeServices();
}

}  // namespace

EFI_STATUS InstallVariableNameAdapter(VOID) {
  if (gFirmwareGetVariable != nullptr) {
    return EFI_ALREADY_STARTED;
  }
  EFI_STATUS Status = gBS->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY,
                                       RestoreVariableServices, nullptr, &gExitBootServicesEvent);
  if (EFI_ERROR(Status)) {
    return Status;  // without a way back, the services are left as they are
  }
  EFI_TPL OldTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gFirmwareGetVariable = gRT->GetVariable;
  gFirmwareSetVariable = gRT->SetVariable;
  gRT->GetVariable = AdaptedGetVariable;
  gRT->SetVariable = AdaptedSetVariable;
  SealRuntimeServices();
  gBS->RestoreTPL(OldTpl);
  return EFI_SUCCESS;
}
