// Byte reads of the two product-data flash blocks. Every read goes to the mapped flash anew;
// nothing is cached, so a reprogrammed or failing flash is seen as it is.
#pragma once

#include "platform/efi_base.h"

UINT8 ReadFirstBlockByte(UINT32 Offset);
UINT8 ReadSecondBlockByte(UINT32 Offset);

// The uppercase hexadecimal digit of the low four bits of Value.
CHAR8 HexDigit(UINT8 Value);

// Writes Count bytes of a block from Offset on as two hexadecimal digits each, in stored order.
VOID RenderHexBytes(UINT64 Block, UINT32 Offset, UINT32 Count, UINT8* Destination);
