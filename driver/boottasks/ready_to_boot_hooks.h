// Ready-to-boot hooks of the boot-time tasks: module detection and device status, the
// hardware-identity variables, and the EC and chipset programming.
#pragma once

#include "platform/efi_base.h"

EFI_STATUS UpdateOemDeviceStatus(VOID* Event, VOID* Context);
EFI_STATUS UpdateSystemConfigVariables(VOID* Event, VOID* Context);
EFI_STATUS TriggerReadyToBootSwSmi(VOID* Event, VOID* Context);
EFI_STATUS ProgramPlatformOnReadyToBoot(VOID* Event, VOID* Context);
