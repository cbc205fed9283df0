// The EC firmware version, read from EC RAM as the four characters of "MM.mm".
#pragma once

#include "platform/efi_base.h"

VOID ReadEcVersionText(CHAR16* Destination);  // at least 6 characters
UINT8 GetEcVersionMajor(VOID);
UINT8 GetEcVersionMinor(VOID);
// Digits from the start of Text up to the first other character; base 10 or 16, else 0.
UINT32 ParseWideNumber(const CHAR16* Text, UINT8 Base);
