// The real-time clock's time handed to the EC.
#pragma once

#include "platform/efi_base.h"

// Hours and minutes, then day of week and seconds, from the clock's registers into the EC.
// Always EFI_SUCCESS: the EC's answers are not looked at.
EFI_STATUS SyncRtcTimeToEc(VOID);
