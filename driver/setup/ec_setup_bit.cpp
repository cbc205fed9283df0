// "Setup" byte 88 passed to the EC as bit 2 of EC byte 0x44, inverted: the option set clears it.
#include "core/driver_services.h"
#include "hw/ec.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "setup/cmos_request.h"
#include "setup/setup_hooks.h"
#include "setup/setup_variable.h"

// When the EC byte cannot be read it is left as it is.
VOID UpdateEcControlBit(UINT8 Flag) {
  if (Flag != 0) {
    EcModifyByte(EC_SETUP_CONTROL, EC_SETUP_CONTROL_BIT, 0);
  } else {
    EcModifyByte(EC_SETUP_CONTROL, 0, EC_SETUP_CONTROL_BIT);
  }
}

// A "Setup" too short to hold byte 88 counts as unreadable: EFI_NOT_FOUND, the EC untouched.
EFI_STATUS ProgramEcSetupBit(VOID*, VOID*) {
  VOID* Data = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status =
      GetVariableAlloc(kSetupVariableName, &gSetupVariableGuid, nullptr, &Size, &Data);
  if (!EFI_ERROR(Status) && (Data == nullptr || Size <= SETUP_EC_OPTION_OFFSET)) {
    Status = EFI_NOT_FOUND;
  }
  if (!EFI_ERROR(Status)) {
    UINT8 Option = static_cast<const UINT8*>(Data)[SETUP_EC_OPTION_OFFSET];
    UpdateEcControlBit(Option == 1 ? 1 : 0);
  }
  if (Data != nullptr) {
    gBS->FreePool(Data);
  }
  return Status;
}
