// The formatter's GUID and status conversions.
#pragma once

#include "lib/print_output.h"

// The GUID as 8-4-4-4-12 hexadecimal digits; nothing for a null pointer.
VOID PutGuid(PRINT_OUTPUT* Output, const EFI_GUID* Guid, BOOLEAN UpperCase);
// The status's name, or "Status Code(X)" with its low 32 bits in capital hexadecimal.
VOID PutStatus(PRINT_OUTPUT* Output, EFI_STATUS Status);
