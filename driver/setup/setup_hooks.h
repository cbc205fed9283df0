// Start-up hooks of the setup and CMOS policy.
#pragma once

#include "platform/efi_base.h"

// SetCmosErrorFlag has to run before ApplyCmosErrorDefaults, which looks only at the stored flag;
// HandleCmosRequestFlags can rewrite the "Setup" byte that InstallSetupMarkerProtocol tests, so
// their order matters too.
EFI_STATUS SetCmosErrorFlag(VOID* ImageHandle, VOID* SystemTable);
EFI_STATUS ApplyCmosErrorDefaults(VOID* ImageHandle, VOID* SystemTable);
EFI_STATUS RegisterSpdCheck(VOID* ImageHandle, VOID* SystemTable);
EFI_STATUS HandleCmosRequestFlags(VOID* ImageHandle, VOID* SystemTable);
EFI_STATUS ProgramEcSetupBit(VOID* ImageHandle, VOID* SystemTable);
EFI_STATUS SyncNetworkStackVar(VOID* ImageHandle, VOID* SystemTable);
EFI_STATUS InstallSetupMarkerProtocol(VOID* ImageHandle, VOID* SystemTable);
