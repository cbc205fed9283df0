// Hook lists: constant, null-terminated arrays of operations run in order at one moment.
#pragma once

#include "platform/efi_base.h"

typedef EFI_STATUS (*HOOK_FUNCTION)(VOID* Argument1, VOID* Argument2);
typedef const HOOK_FUNCTION HookList[];

// Calls every entry up to the first null one; results are discarded.
void RunHookList(const HOOK_FUNCTION* List, VOID* Argument1, VOID* Argument2);

// A hook that does nothing.
EFI_STATUS EmptyHook(VOID* Argument1, VOID* Argument2);

extern "C" {
extern HookList InitHookList;
extern HookList LegacyBootHookList;
extern HookList ReadyToBootHookList;
extern HookList AcpiReadyHookList;
}
