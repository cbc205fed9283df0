// The four hook lists, in the order their members run.
#include "core/hook_list.h"

extern "C" {

HookList InitHookList = {
    EmptyHook,
    EmptyHook,
    nullptr,
};

HookList LegacyBootHookList = {nullptr};

HookList ReadyToBootHookList = {nullptr};

HookList AcpiReadyHookList = {nullptr};
}
