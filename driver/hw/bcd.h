// Binary-coded decimal, as the real-time clock keeps its registers.
#pragma once

#include "platform/efi_base.h"

// (Value >> 4) * 10 + (Value & 0x0F), in 8 bits; the nibbles are not checked.
UINT8 BcdToBinary(UINT8 Value);
