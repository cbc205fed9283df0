// Printable texts of the first flash block, and two hexadecimal characters back into a byte.
#include "productdata/product_data.h"
#include "productdata/product_data_flash.h"

static BOOLEAN IsPrintable(UINT8 Byte) {
  return Byte >= 0x20 && Byte <= 0x7F;
}

// Copies the text at Offset while it is scanned, so each flash byte is read once and the bytes
// checked are the bytes kept. A text with any byte outside 0x20..0x7F reads as empty; a text as
// long as Maximum or longer is cut to Maximum characters. No byte at or past Offset + Maximum is
// read.
VOID ReadProductDataString(UINT32 Offset, UINT8* Destination, UINT32 Maximum) {
  for (UINT32 Index = 0; Index < Maximum; ++Index) {
    Destination[Index] = 0;
  }
  for (UINT32 Count = 0; Count < Maximum; ++Count) {
    UINT8 Byte = ReadFirstBlockByte(Offset + Count);
    if (Byte == 0) {
      return;
    }
    if (!IsPrintable(Byte)) {
      for (UINT32 Index = 0; Index < Count; ++Index) {
        Destination[Index] = 0;
      }
      return;
    }
    Destination[Count] = Byte;
  }
}

static INT32 HexDigitValue(CHAR8 Character) {
  if (Character >= '0' && Character <= '9') {
    return Character - '0';
  }
  if (Character >= 'a' && Character <= 'f') {
    return Character - 'a' + 10;
  }
  if (Character >= 'A' && Character <= 'F') {
    return Character - 'A' + 10;
  }
  return -1;
}

// At most two digits; the first character that is not a digit (the terminator included) ends
// the value, and nothing past it is read.
UINT8 HexTextToByte(const CHAR8* Text) {
  UINT8 Value = 0;
  for (UINT32 Index = 0; Index < 2; ++Index) {
    INT32 Digit = HexDigitValue(Text[Index]);
    if (Digit < 0) {
      break;
    }
    Value = (UINT8)(Value * 16 + Digit);
  }
  return Value;
}
