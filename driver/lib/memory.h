// Byte, string and arithmetic routines used in place of a C library.
#pragma once

#include "platform/efi_base.h"

// Declares the primitives that the HOB and print code build on; FillMemory and SetMemory do the
// same fill but take length and value in opposite order, so mixing them up still compiles.
VOID CopyMemory(VOID* Destination, const VOID* Source, UINTN Length);
VOID FillMemory(VOID* Buffer, UINTN Length, UINT8 Value);
VOID SetMemory(VOID* Buffer, UINT8 Value, UINTN Length);
INTN CompareMemory(const VOID* First, const VOID* Second, UINTN Length);
UINTN AsciiStrLen(const CHAR8* String);
CHAR8* AsciiStrCpy(CHAR8* Destination, const CHAR8* Source);
CHAR16* StrCpy(CHAR16* Destination, const CHAR16* Source);
INT32 AsciiStrCmp(const CHAR8* First, const CHAR8* Second);
CHAR8* AsciiStrUpr(CHAR8* String);
// ValueToString takes each digit from Remainder and divides again until the quotient is 0.
UINT64 DivU64Remainder(UINT64 Dividend, UINT64 Divisor, UINT64* Remainder);
