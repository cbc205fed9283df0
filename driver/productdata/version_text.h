// The composite 25-character system version text (product-data field 7) and the firmware
// characteristics digit (field 19) that it shares.
#pragma once

#include "platform/efi_base.h"

constexpr UINT32 VERSION_TEXT_LENGTH = 25;

// (bit 0 of 0x0FD) * 4 + (bit 0 of 0x0F7) * 2 + (bit 0 of 0x0F6), second block.
UINT8 FirmwareBitsValue(VOID);

// Writes the 25 characters, check characters at positions 2 and 3 included.
VOID RenderVersionTextField(UINT8* Destination);
