// Bounded writers of the formatter.
#include "lib/print_output.h"

#include "lib/memory.h"
#include "lib/print.h"

// Appends text to the caller's buffer and drops whatever passes the limit. StartPrintOutput comes
// first, every writer stores through PutChar, and FinishPrintOutput puts the zero byte at Count,
// in the place Limit held back. Size 8 gives a Limit of 7, while Size 0 clears Bounded and leaves
// the caller to provide enough room.
PRINT_OUTPUT StartPrintOutput(CHAR8* Buffer, UINTN Size) {
  return {Buffer, 0, Size == 0 ? 0 : Size - 1, Size != 0};
}

BOOLEAN IsPrintOutputFull(const PRINT_OUTPUT* Output) {
  return Output->Bounded && Output->Count >= Output->Limit;
}

VOID PutChar(PRINT_OUTPUT* Output, CHAR8 Character) {
  if (!IsPrintOutputFull(Output)) {
    Output->Buffer[Output->Count++] = Character;
  }
}

VOID PutString(PRINT_OUTPUT* Output, const CHAR8* String) {
  if (String == nullptr) {
    return;
  }
  for (; *String != 0 && !IsPrintOutputFull(Output); String++) {
    PutChar(Output, *String);
  }
}

VOID PutWideString(PRINT_OUTPUT* Output, const CHAR16* String) {
  if (String == nullptr) {
    return;
  }
  for (; *String != 0 && !IsPrintOutputFull(Output); String++) {
    // Only the low byte is kept, so U+0141 comes out as 'A' (0x41).
    PutChar(Output, (CHAR8)(*String & 0xFF));
  }
}

VOID PutPadded(PRINT_OUTPUT* Output, const CHAR8* Text, UINT32 Width, CHAR8 Pad) {
  UINTN Length = AsciiStrLen(Text);
  // The comparison comes first because the unsigned subtraction would wrap for text longer than
  // Width.
  for (UINTN Padding = Width > Length ? Width - Length : 0;
       Padding != 0 && !IsPrintOutputFull(Output); Padding--) {
    PutChar(Output, Pad);
  }
  PutString(Output, Text);
}

VOID PutNumber(PRINT_OUTPUT* Output, UINT64 Value, UINT32 Base, BOOLEAN Is64Bit, BOOLEAN UpperCase,
               UINT32 Width, CHAR8 Pad) {
  CHAR8 Scratch[VALUE_TO_STRING_SCRATCH_SIZE];
  ValueToString(Value, Scratch, Base, Is64Bit);
  if (UpperCase) {
    AsciiStrUpr(Scratch);
  }
  PutPadded(Output, Scratch, Width, Pad);
}

VOID FinishPrintOutput(PRINT_OUTPUT* Output) {
  Output->Buffer[Output->Count] = 0;
}
