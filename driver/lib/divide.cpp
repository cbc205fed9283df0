// 64-bit unsigned division with remainder.
#include "lib/memory.h"

UINT64 DivU64Remainder(UINT64 Dividend, UINT64 Divisor, UINT64* Remainder) {
  if (Remainder != nullptr) {
    *Remainder = Dividend % Divisor;
  }
  return Dividend / Divisor;
}
