// PCI configuration reads through the legacy configuration ports.
#pragma once

#include "platform/efi_base.h"

// Address: bits 0-7 register, 8-15 function, 16-23 device, 24-31 bus.
UINT32 PciConfigRead32(UINT32 Address);
