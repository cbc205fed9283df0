// CompareMemory: byte comparison with the difference taken on signed bytes.
#include "lib/memory.h"
#include "lib/memory_access.h"

LIB_NO_BUILTIN INTN CompareMemory(const VOID* First, const VOID* Second, UINTN Length) {
  const INT8* Left = (const INT8*)First;
  const INT8* Right = (const INT8*)Second;
  for (UINTN Index = 0; Index < Length; Index++) {
    if (Left[Index] != Right[Index]) {
      return (INTN)Left[Index] - (INTN)Right[Index];
    }
  }
  return 0;
}
