// Small routines the subsystems use to arm callbacks, allocate pool and read variables.
#pragma once

#include "platform/efi_tables.h"

EFI_STATUS RegisterProtocolCallback(const EFI_GUID* Protocol, EFI_EVENT_NOTIFY NotifyFunction,
                                    VOID* NotifyContext, EFI_EVENT* Event, VOID** Registration);
EFI_STATUS CreateReadyToBootGroupEvent(EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                       VOID* NotifyContext, EFI_EVENT* Event);
VOID* AllocateBootPool(UINTN Size);
VOID* AllocateZeroBootPool(UINTN Size);
EFI_STATUS GetVariableAlloc(const CHAR16* Name, const EFI_GUID* Guid, UINT32* Attributes,
                            UINTN* DataSize, VOID** Data);
