/*
 * Reads bytes from the two memory-mapped product data blocks and renders bytes as uppercase
 * hexadecimal text.
 */
#include "productdata/product_data_flash.h"

#include "platform/arch.h"
#include "productdata/product_data.h"

static constexpr CHAR8 kHexDigits[] = "0123456789ABCDEF";

UINT8 ReadFirstBlockByte(UINT32 Offset) {
  return ArchMmioRead8(PRODUCT_DATA_FIRST_BLOCK + Offset);
}

UINT8 ReadSecondBlockByte(UINT32 Offset) {
  return ArchMmioRead8(PRODUCT_DATA_SECOND_BLOCK + Offset);
}

CHAR8 HexDigit(UINT8 Value) {
  return kHexDigits[Value & 0x0F];
}

// Writes 2 * Count characters, high digit first and without a terminator: 0x3F becomes '3', 'F'.
VOID RenderHexBytes(UINT64 Block, UINT32 Offset, UINT32 Count, UINT8* Destination) {
  for (UINT32 Index = 0; Index < Count; ++Index) {
    UINT8 Byte = ArchMmioRead8(Block + Offset + Index);
    Destination[2 * Index] = (UINT8)HexDigit(Byte >> 4);
    Destination[2 * Index + 1] = (UINT8)HexDigit(Byte);
  }
}
