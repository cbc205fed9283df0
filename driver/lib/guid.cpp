// CompareGuid: byte-wise equality of two GUIDs.
#include "lib/hob.h"
#include "lib/memory.h"

BOOLEAN CompareGuid(const EFI_GUID* First, const EFI_GUID* Second) {
  return CompareMemory(First, Second, sizeof(EFI_GUID)) == 0;
}
