// A small sprintf-like formatter for narrow text, with GUID and status conversions.
#pragma once

#include <stdarg.h>

#include "platform/efi_base.h"

// Size 0 means no limit. Returns the characters written without the zero byte, or all ones
// (-1) when Buffer or Format is null.
INTN PrintToBufferVa(CHAR8* Buffer, UINTN Size, const CHAR8* Format, va_list Arguments);
INTN PrintToBuffer(CHAR8* Buffer, UINTN Size, const CHAR8* Format, ...);
INTN PrintToBufferUnbounded(CHAR8* Buffer, const CHAR8* Format, ...);
const CHAR8* StatusToString(EFI_STATUS Status);

// Room for the 20 digits of a 64-bit value, a sign and the zero byte.
constexpr UINTN VALUE_TO_STRING_SCRATCH_SIZE = 22;

// Writes Value in base 10 or 16 (any other base is taken as 10) into Scratch, which holds at
// least VALUE_TO_STRING_SCRATCH_SIZE bytes, and returns Scratch. Digits above 9 are lower case.
CHAR8* ValueToString(UINT64 Value, CHAR8* Scratch, UINT32 Base, BOOLEAN Is64Bit);
