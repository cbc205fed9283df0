// The few C library symbols the compiler may call on its own (struct copies, zero-initialised
// locals, comparisons of aggregates), built on the driver's memory routines. They are the only
// symbols outside the driver's own sources that the firmware image links with.
#include "lib/memory.h"

extern "C" {

void* memcpy(void* Destination, const void* Source, size_t Length) {
  CopyMemory(Destination, Source, Length);
  return Destination;
}

// CopyMemory handles overlapping buffers, so it serves memmove as it stands.
void* memmove(void* Destination, const void* Source, size_t Length) {
  CopyMemory(Destination, Source, Length);
  return Destination;
}

void* memset(void* Buffer, int Value, size_t Length) {
  FillMemory(Buffer, Length, static_cast<UINT8>(Value));
  return Buffer;
}

// CompareMemory orders by signed bytes; memcmp must order by unsigned ones (0x80 above 0x7F), so it
// only decides equality here and the first differing byte decides the order.
int memcmp(const void* First, const void* Second, size_t Length) {
  if (CompareMemory(First, Second, Length) == 0) {
    return 0;
  }
  const UINT8* Left = static_cast<const UINT8*>(First);
  const UINT8* Right = static_cast<const UINT8*>(Second);
  while (*Left == *Right) {
    Left++;
    Right++;
  }
  return *Left < *Right ? -1 : 1;
}
}
