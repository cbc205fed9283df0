// ValueToString: the number conversion behind the formatter's numeric directives.
#include "lib/memory.h"
#include "lib/print.h"

namespace {

VOID ReverseInPlace(CHAR8* First, CHAR8* Last) {
  while (First < Last) {
    CHAR8 Swap = *First;
    *First++ = *Last;
    *Last-- = Swap;
  }
}

}  // namespace

// A negative value is written with a minus sign in base 10; in base 16 it is shown as its 64-bit
// pattern, or as the low 32 bits when it came from a 32-bit argument (sign-extended on the way).
CHAR8* ValueToString(UINT64 Value, CHAR8* Scratch, UINT32 Base, BOOLEAN Is64Bit) {
  if (Base != 16) {
    Base = 10;
  }
  BOOLEAN Negative = (INT64)Value < 0;
  if (Negative) {
    if (Base == 10) {
      Value = 0 - Value;
    } else if (!Is64Bit) {
      Value &= 0xFFFFFFFFu;
    }
  }
  CHAR8* Cursor = Scratch;
  do {
    UINT64 Digit = 0;
    Value = DivU64Remainder(Value, Base, &Digit);
    *Cursor++ = "0123456789abcdef"[Digit];
  } while (Value != 0);
  if (Negative && Base == 10) {
    *Cursor++ = '-';
  }
  *Cursor = 0;
  ReverseInPlace(Scratch, Cursor - 1);
  return Scratch;
}
