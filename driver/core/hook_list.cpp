/*
 * Runs hook lists and supplies a filler hook; a hook that returns an error does not stop those
 * after it.
 */
#include "core/hook_list.h"

void RunHookList(const HOOK_FUNCTION* List, VOID* Argument1, VOID* Argument2) {
  for (; *List != nullptr; ++List) {
    (*List)(Argument1, Argument2);
  }
}

EFI_STATUS EmptyHook(VOID*, VOID*) {
  return EFI_SUCCESS;
}
