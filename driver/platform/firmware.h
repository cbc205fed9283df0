// The firmware context, stored once by the entry point and used by every subsystem.
#pragma once

#include "platform/efi_tables.h"

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE* gST;
extern EFI_BOOT_SERVICES* gBS;
extern EFI_RUNTIME_SERVICES* gRT;
