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

int memcmp(const void* First, const void* Second, size_t Length) {
  INTN Difference = CompareMemory(First, Second, Length);
  return Difference < 0 ? -1 : (Difference > 0 ? 1 : 0);
}
}
