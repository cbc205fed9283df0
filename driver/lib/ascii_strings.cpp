// Zero-terminated narrow string routines.
#include "lib/memory.h"
#include "lib/memory_access.h"

LIB_NO_BUILTIN UINTN AsciiStrLen(const CHAR8* String) {
  UINTN Length = 0;
  while (String[Length] != 0) {
    Length++;
  }
  return Length;
}

LIB_NO_BUILTIN CHAR8* AsciiStrCpy(CHAR8* Destination, const CHAR8* Source) {
  CHAR8* Cursor = Destination;
  // The zero byte is copied before it is tested, so Destination needs room for the length plus
  // one.
  while ((*Cursor++ = *Source++) != 0) {
  }
  return Destination;
}

INT32 AsciiStrCmp(const CHAR8* First, const CHAR8* Second) {
  while (*First != 0 && *First == *Second) {
    First++;
    Second++;
  }
  // Bytes compare as signed, so 0x80 and above sort below ASCII; "AB" against "ABC" gives 0 - 67 =
  // -67.
  return (INT32)(INT8)*First - (INT32)(INT8)*Second;
}

CHAR8* AsciiStrUpr(CHAR8* String) {
  for (CHAR8* Cursor = String; *Cursor != 0; Cursor++) {
    if (*Cursor >= 'a' && *Cursor <= 'z') {
      *Cursor = (CHAR8)(*Cursor - 0x20);
    }
  }
  return String;
}
