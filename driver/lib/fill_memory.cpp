// FillMemory and SetMemory: byte fills that store aligned 4-byte words in the middle.
#include "lib/memory.h"
#include "lib/memory_access.h"

namespace {

constexpr UINTN kWord = sizeof(UINT32);

}  // namespace

LIB_NO_BUILTIN VOID FillMemory(VOID* Buffer, UINTN Length, UINT8 Value) {
  UINT8* Cursor = (UINT8*)Buffer;
  if (Length >= kWord) {
    while ((UINTN)Cursor % kWord != 0) {
      *Cursor++ = Value;
      Length--;
    }
    UINT32 Word = Value * 0x01010101u;
    for (; Length >= kWord; Length -= kWord) {
      *(UNALIGNED_UINT32*)Cursor = Word;
      Cursor += kWord;
    }
  }
  while (Length-- != 0) {
    *Cursor++ = Value;
  }
}

VOID SetMemory(VOID* Buffer, UINT8 Value, UINTN Length) {
  FillMemory(Buffer, Length, Value);
}
