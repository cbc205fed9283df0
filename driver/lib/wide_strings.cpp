// Zero-terminated UTF-16 string routines.
#include "lib/memory.h"
#include "lib/memory_access.h"

// Copies through the terminating zero with no length check, so Destination must have room.
LIB_NO_BUILTIN CHAR16* StrCpy(CHAR16* Destination, const CHAR16* Source) {
  CHAR16* Cursor = Destination;
  while ((*Cursor++ = *Source++) != 0) {
  }
  return Destination;
}
