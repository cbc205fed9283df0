/*
 * Reads "Setup" over a zero-filled buffer and turns a variable too short for the caller into a
 * failure.
 */
#include "setup/setup_variable.h"

#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

const CHAR16 kSetupVariableName[] = u"Setup";

EFI_STATUS ReadSetupVariable(UINT8* Buffer, UINTN* Size, UINTN Needed) {
  SetMemory(Buffer, 0, SETUP_VARIABLE_SIZE);
  *Size = SETUP_VARIABLE_SIZE;
  EFI_STATUS Status =
      gRT->GetVariable(kSetupVariableName, &gSetupVariableGuid, nullptr, Size, Buffer);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // With Needed 94, a 93-byte variable is refused: byte 93 would be mere zero fill.
  if (*Size < Needed || *Size > SETUP_VARIABLE_SIZE) {
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}
