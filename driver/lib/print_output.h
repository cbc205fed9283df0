// The formatter's output: a cursor into the caller's buffer that never passes the place kept for
// the zero byte, and the writers the directives use.
#pragma once

#include "platform/efi_base.h"

struct PRINT_OUTPUT {
  CHAR8* Buffer;
  UINTN Count;  // characters written so far
  UINTN Limit;  // characters that fit before the zero byte; used when Bounded
  BOOLEAN Bounded;
};

PRINT_OUTPUT StartPrintOutput(CHAR8* Buffer, UINTN Size);
BOOLEAN IsPrintOutputFull(const PRINT_OUTPUT* Output);
VOID PutChar(PRINT_OUTPUT* Output, CHAR8 Character);
VOID PutString(PRINT_OUTPUT* Output, const CHAR8* String);
VOID PutWideString(PRINT_OUTPUT* Output, const CHAR16* String);
// Writes Text after (Width - its length) copies of Pad when it is shorter than Width.
VOID PutPadded(PRINT_OUTPUT* Output, const CHAR8* Text, UINT32 Width, CHAR8 Pad);
VOID PutNumber(PRINT_OUTPUT* Output, UINT64 Value, UINT32 Base, BOOLEAN Is64Bit, BOOLEAN UpperCase,
               UINT32 Width, CHAR8 Pad);
VOID FinishPrintOutput(PRINT_OUTPUT* Output);
