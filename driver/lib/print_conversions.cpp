// GUID and status texts of the formatter.
#include "lib/print_conversions.h"

#include "lib/memory.h"
#include "lib/print.h"

namespace {

// Builds GUID and status text out of the bounded writers, so a full buffer is handled in PutChar
// and not here. PutHex pads with zeros, and its digit count is a minimum width that never cuts a
// longer value.
VOID PutHex(PRINT_OUTPUT* Output, UINT64 Value, UINT32 Digits, BOOLEAN UpperCase) {
  PutNumber(Output, Value, 16, false, UpperCase, Digits, '0');
}

}  // namespace

VOID PutGuid(PRINT_OUTPUT* Output, const EFI_GUID* Guid, BOOLEAN UpperCase) {
  if (Guid == nullptr) {
    return;
  }
  EFI_GUID Value;
  CopyMemory(&Value, Guid, sizeof(Value));
  PutHex(Output, Value.Data1, 8, UpperCase);
  PutChar(Output, '-');
  PutHex(Output, Value.Data2, 4, UpperCase);
  PutChar(Output, '-');
  PutHex(Output, Value.Data3, 4, UpperCase);
  PutChar(Output, '-');
  for (UINTN Index = 0; Index < sizeof(Value.Data4); Index++) {
    // A dash after the second byte splits Data4 into the last two groups, 4 and 12 digits.
    if (Index == 2) {
      PutChar(Output, '-');
    }
    PutHex(Output, Value.Data4[Index], 2, UpperCase);
  }
}

VOID PutStatus(PRINT_OUTPUT* Output, EFI_STATUS Status) {
  const CHAR8* Name = StatusToString(Status);
  if (Name != nullptr) {
    PutString(Output, Name);
    return;
  }
  PutString(Output, "Status Code");
  PutChar(Output, '(');
  // Width 0 adds no padding: EFI_ERROR_BIT | 40 has no name and prints as Status Code(28).
  PutHex(Output, Status & 0xFFFFFFFFu, 0, true);
  PutChar(Output, ')');
}
