// CopyMemory: an overlap-safe copy that moves whole 8-byte words where the ranges allow it.
#include "lib/memory.h"
#include "lib/memory_access.h"

namespace {

constexpr UINTN kWord = sizeof(UINT64);

LIB_NO_BUILTIN VOID CopyForwards(UINT8* Destination, const UINT8* Source, UINTN Length,
                                 BOOLEAN UseWords) {
  if (UseWords) {
    UINTN Misalignment = (UINTN)Destination % kWord;
    if (Misalignment != 0 && Misalignment == (UINTN)Source % kWord) {
      UINTN Head = kWord - Misalignment;
      Length -= Head;
      while (Head-- != 0) {
        *Destination++ = *Source++;
      }
    }
    for (; Length >= kWord; Length -= kWord) {
      *(UNALIGNED_UINT64*)Destination = *(const UNALIGNED_UINT64*)Source;
      Destination += kWord;
      Source += kWord;
    }
  }
  while (Length-- != 0) {
    *Destination++ = *Source++;
  }
}

LIB_NO_BUILTIN VOID CopyBackwards(UINT8* Destination, const UINT8* Source, UINTN Length,
                                  BOOLEAN UseWords) {
  UINT8* DestinationEnd = Destination + Length;
  const UINT8* SourceEnd = Source + Length;
  if (UseWords) {
    UINTN Misalignment = (UINTN)DestinationEnd % kWord;
    if (Misalignment != 0 && Misalignment == (UINTN)SourceEnd % kWord) {
      Length -= Misalignment;
      while (Misalignment-- != 0) {
        *--DestinationEnd = *--SourceEnd;
      }
    }
    for (; Length >= kWord; Length -= kWord) {
      DestinationEnd -= kWord;
      SourceEnd -= kWord;
      *(UNALIGNED_UINT64*)DestinationEnd = *(const UNALIGNED_UINT64*)SourceEnd;
    }
  }
  while (Length-- != 0) {
    *--DestinationEnd = *--SourceEnd;
  }
}

}  // namespace

// Forwards unless the source lies below the destination and the ranges overlap or touch; words
// are used only when the two ranges are at least a word apart, so that no word read sees bytes
// the copy has already overwritten.
VOID CopyMemory(VOID* Destination, const VOID* Source, UINTN Length) {
  if (Length == 0) {
    return;
  }
  UINTN To = (UINTN)Destination;
  UINTN From = (UINTN)Source;
  UINTN Distance = From >= To ? From - To : To - From;
  BOOLEAN UseWords = Length >= kWord && Distance >= kWord;
  if (From >= To || From + Length < To) {
    CopyForwards((UINT8*)Destination, (const UINT8*)Source, Length, UseWords);
  } else {
    CopyBackwards((UINT8*)Destination, (const UINT8*)Source, Length, UseWords);
  }
}
