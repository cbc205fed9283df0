/*
 * Defines the shared firmware pointers, which start out zero until assigned.
 */
#include "platform/firmware.h"

EFI_HANDLE gImageHandle;
EFI_SYSTEM_TABLE* gST;
EFI_BOOT_SERVICES* gBS;
EFI_RUNTIME_SERVICES* gRT;
