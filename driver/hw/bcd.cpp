/*
 * Converts one BCD byte by weighting its high nibble by ten: 0x59 gives 5 * 10 + 9 = 59.
 */
#include "hw/bcd.h"

UINT8 BcdToBinary(UINT8 Value) {
  return static_cast<UINT8>((Value >> 4) * 10 + (Value & 0x0F));
}
