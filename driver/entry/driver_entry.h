// The image entry point and the callbacks it arms.
#pragma once

#include "platform/efi_protocols.h"
#include "platform/efi_tables.h"

extern "C" EFI_STATUS EFIAPI PlatformDriverEntryPoint(EFI_HANDLE ImageHandle,
                                                      EFI_SYSTEM_TABLE* SystemTable);

VOID EFIAPI RecordResumeSwSmi(EFI_EVENT Event, VOID* Context);
EFI_BOOT_SCRIPT_SAVE_PROTOCOL* GetBootScriptSaveProtocol(VOID);
