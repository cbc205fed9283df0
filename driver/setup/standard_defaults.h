// Publication of the factory defaults of "Setup", "PlatformLang" and "Timeout" from the
// "StdDefaults" store, at every ready-to-boot.
#pragma once

#include "platform/efi_base.h"

VOID PublishStandardDefaults(VOID);
