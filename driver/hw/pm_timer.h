// Busy-wait delays on the ACPI PM timer.
#pragma once

#include "platform/efi_base.h"

// Waits at least Microseconds on the PM timer, or on port 0x80 reads when there is no running
// timer. Always EFI_SUCCESS.
EFI_STATUS PmTimerDelay(UINT64 Microseconds);
