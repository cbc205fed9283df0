// Locating strings inside one SMBIOS structure that MeasureSmbiosStructure has accepted.
#pragma once

#include "platform/efi_base.h"

// The position and length of string Number (1 = first), counting strings from Start. false when
// Number is 0, Start lies before the string set or outside the structure, or the structure
// holds fewer strings from there.
BOOLEAN LocateSmbiosString(const UINT8* Bytes, UINT16 Size, UINTN Start, UINT8 Number,
                           UINTN* Position, UINTN* Length);
