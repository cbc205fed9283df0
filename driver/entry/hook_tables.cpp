// The four hook lists, in the order their members run.
#include "acpi/acpi_hooks.h"
#include "acpi/platform_nvs_area.h"
#include "boottasks/ready_to_boot_hooks.h"
#include "core/hook_list.h"
#include "legacy/legacy_id_area.h"
#include "setup/setup_hooks.h"
#include "smbios/smbios_population.h"

extern "C" {

// The entry point runs this list to its end before it creates its events, so the hooks here finish
// before the other three lists can be started by a callback.
HookList InitHookList = {
    AllocatePlatformNvsArea,
    EmptyHook,
    EmptyHook,
    RegisterHardwareSignatureUpdate,
    SetCmosErrorFlag,
    ApplyCmosErrorDefaults,
    RegisterSpdCheck,
    RegisterSmbiosUpdate,
    HandleCmosRequestFlags,
    ProgramEcSetupBit,
    SyncNetworkStackVar,
    InstallSetupMarkerProtocol,
    nullptr,
};

HookList LegacyBootHookList = {nullptr};

// Called from an event callback: the first argument is the event and the second a null context,
// not the handle and table that the init hooks get.
HookList ReadyToBootHookList = {
    UpdateLegacyIdArea,
    UpdateOemDeviceStatus,
    UpdateSystemConfigVariables,
    TriggerReadyToBootSwSmi,
    ProgramPlatformOnReadyToBoot,
    nullptr,
};

HookList AcpiReadyHookList = {
    PatchDsdtNvsRegion,
    nullptr,
};
}
