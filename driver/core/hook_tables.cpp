// The four hook lists, in the order their members run.
#include "acpi/acpi_hooks.h"
#include "acpi/platform_nvs_area.h"
#include "core/hook_list.h"
#include "setup/setup_hooks.h"

extern "C" {

// PlatformDriverEntryPoint passes these hooks the image handle and the system table. The EmptyHook
// entries fill places without ending the list, as a nullptr there would.
HookList InitHookList = {
    AllocatePlatformNvsArea,
    EmptyHook,
    EmptyHook,
    RegisterHardwareSignatureUpdate,
    SetCmosErrorFlag,
    ApplyCmosErrorDefaults,
    RegisterSpdCheck,
    HandleCmosRequestFlags,
    ProgramEcSetupBit,
    SyncNetworkStackVar,
    InstallSetupMarkerProtocol,
    nullptr,
};

// Holds only the terminator, so running it calls nothing.
HookList LegacyBootHookList = {nullptr};

HookList ReadyToBootHookList = {nullptr};

HookList AcpiReadyHookList = {
    PatchDsdtNvsRegion,
    nullptr,
};
}
