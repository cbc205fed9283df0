// The four hook lists, in the order their members run.
#include "core/hook_list.h"
#include "setup/setup_hooks.h"

extern "C" {

HookList InitHookList = {
    EmptyHook,
    EmptyHook,
    SetCmosErrorFlag,
    ApplyCmosErrorDefaults,
    HandleCmosRequestFlags,
    ProgramEcSetupBit,
    SyncNetworkStackVar,
    InstallSetupMarkerProtocol,
    nullptr,
};

HookList LegacyBootHookList = {nullptr};

HookList ReadyToBootHookList = {nullptr};

HookList AcpiReadyHookList = {nullptr};
}
