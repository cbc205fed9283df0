// Options of "Setup" turned into what other firmware components read: the network stack
// switches in "NetworkStackVar" and the setup marker protocol.
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "setup/setup_hooks.h"
#include "setup/setup_variable.h"

namespace {

constexpr CHAR16 kNetworkStackVarName[] = u"NetworkStackVar";
constexpr UINTN kNetworkStackVarSize = 6;

// The stored variable, or zeros when there is none. A stored variable that cannot be read in
// full (larger than six bytes, or a read error) is reported, so that it is not overwritten.
EFI_STATUS ReadNetworkStackVar(UINT8* Buffer) {
  SetMemory(Buffer, 0, kNetworkStackVarSize);
  UINTN Size = kNetworkStackVarSize;
  EFI_STATUS Status =
      gRT->GetVariable(kNetworkStackVarName, &gNetworkStackVarGuid, nullptr, &Size, Buffer);
  if (Status == EFI_NOT_FOUND) {
    SetMemory(Buffer, 0, kNetworkStackVarSize);
    return EFI_SUCCESS;
  }
  return Status;
}

}  // namespace

// Written at every boot from "Setup" byte 93; bytes 3 to 5 keep what was stored. Nothing is
// written when "Setup" or the stored variable cannot be read: the result is then that read's
// status.
EFI_STATUS SyncNetworkStackVar(VOID*, VOID*) {
  UINT8 Value[kNetworkStackVarSize];
  EFI_STATUS Status = ReadNetworkStackVar(Value);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 Setup[SETUP_VARIABLE_SIZE];
  UINTN SetupSize;
  Status = ReadSetupVariable(Setup, &SetupSize, SETUP_NETWORK_STACK_OFFSET + 1);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  UINT8 Switches = Setup[SETUP_NETWORK_STACK_OFFSET];
  Value[0] = 1;
  Value[1] = (Switches & 0x01) != 0 ? 1 : 0;
  Value[2] = (Switches & 0x02) != 0 ? 1 : 0;
  return gRT->SetVariable(kNetworkStackVarName, &gNetworkStackVarGuid, SETUP_VARIABLE_ATTRIBUTES,
                          kNetworkStackVarSize, Value);
}

// One marker on a new handle when "Setup" byte 92 is non-zero. A "Setup" too short to hold that
// byte counts as unreadable.
EFI_STATUS InstallSetupMarkerProtocol(VOID*, VOID*) {
  UINT8 Setup[SETUP_VARIABLE_SIZE];
  UINTN SetupSize;
  EFI_STATUS Status = ReadSetupVariable(Setup, &SetupSize, SETUP_MARKER_OFFSET + 1);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Setup[SETUP_MARKER_OFFSET] != 0) {
    EFI_HANDLE Handle = nullptr;
    gBS->InstallProtocolInterface(&Handle, &gSetupMarkerProtocolGuid, EFI_NATIVE_INTERFACE,
                                  nullptr);
  }
  return Status;
}
