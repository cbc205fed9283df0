// The product-data field table: each identifier names a place in one of the flash blocks and
// how its bytes are rendered as text.
#include "platform/arch.h"
#include "productdata/product_data.h"
#include "productdata/product_data_flash.h"
#include "productdata/version_text.h"

namespace {

enum FIELD_RENDERING : UINT8 {
  RenderCopy,        // Count bytes unchanged
  RenderHex,         // Count bytes, two hexadecimal digits each
  RenderLowNibble,   // one digit of bits 3..0
  RenderHighNibble,  // one digit of bits 7..4
  RenderRawByte,     // the byte itself
  // The last two renderings take no place from the table entry; their helpers find the bytes
  // themselves.
  RenderFirmwareBits,
  RenderVersionText,
};

struct FIELD_ENTRY {
  ProductDataFieldId Id;
  UINT64 Block;
  UINT16 Offset;
  FIELD_RENDERING Rendering;
  // Counts bytes read from flash, not characters written: RenderHex produces twice as many, so
  // field 3 with 16 bytes needs room for 32 characters.
  UINT8 Count;
};

constexpr UINT64 kFirst = PRODUCT_DATA_FIRST_BLOCK;
constexpr UINT64 kSecond = PRODUCT_DATA_SECOND_BLOCK;

// Identifiers have gaps (9 to 15, 18, 28 and 34), so an entry is found by its Id and not by its
// index. Fields 7 and 19 carry zero offsets and counts because their renderings ignore them.
constexpr FIELD_ENTRY kFields[] = {
    {0, kSecond, 0x000, RenderCopy, 10},      {1, kSecond, 0x0D2, RenderCopy, 32},
    {2, kSecond, 0x098, RenderCopy, 8},       {3, kSecond, 0x0A0, RenderHex, 16},
    {4, kSecond, 0x0C4, RenderCopy, 14},      {5, kSecond, 0x094, RenderCopy, 3},
    {6, kSecond, 0x020, RenderCopy, 6},       {7, kSecond, 0x000, RenderVersionText, 0},
    {8, kSecond, 0x087, RenderCopy, 2},       {16, kSecond, 0x08F, RenderRawByte, 1},
    {17, kSecond, 0x0F8, RenderHex, 1},       {19, kSecond, 0x000, RenderFirmwareBits, 0},
    {20, kSecond, 0x0FA, RenderHex, 1},       {21, kSecond, 0x0FB, RenderLowNibble, 1},
    {22, kSecond, 0x08C, RenderLowNibble, 1}, {23, kSecond, 0x08D, RenderLowNibble, 1},
    {24, kSecond, 0x08E, RenderLowNibble, 1}, {25, kSecond, 0x0FD, RenderHighNibble, 1},
    {26, kSecond, 0x089, RenderCopy, 3},      {27, kSecond, 0x0F4, RenderLowNibble, 1},
    {29, kFirst, 0x000, RenderHex, 2},        {30, kFirst, 0x002, RenderHex, 1},
    {31, kFirst, 0x003, RenderHex, 1},        {32, kSecond, 0x0B0, RenderCopy, 20},
    {33, kSecond, 0x070, RenderCopy, 19},     {35, kSecond, 0x028, RenderCopy, 1},
    {36, kSecond, 0x029, RenderLowNibble, 1}, {37, kSecond, 0x027, RenderLowNibble, 1},
    {38, kSecond, 0x030, RenderLowNibble, 1},
};

// Returns a pointer into the constant table, or null for an identifier without an entry.
const FIELD_ENTRY* FindField(ProductDataFieldId Id) {
  for (const FIELD_ENTRY& Entry : kFields) {
    if (Entry.Id == Id) {
      return &Entry;
    }
  }
  return nullptr;
}

// The copy, digit and raw renderings add no terminator, so a caller that wants a string must clear
// its buffer first and leave room for a zero.
VOID RenderField(const FIELD_ENTRY& Field, UINT8* Destination) {
  UINT64 Address = Field.Block + Field.Offset;
  switch (Field.Rendering) {
    case RenderCopy:
      for (UINT32 Index = 0; Index < Field.Count; ++Index) {
        Destination[Index] = ArchMmioRead8(Address + Index);
      }
      break;
    case RenderHex:
      RenderHexBytes(Field.Block, Field.Offset, Field.Count, Destination);
      break;
    case RenderLowNibble:
      // HexDigit masks its argument to four bits, so the whole byte can be passed: 0xA7 gives '7'
      // here and 'A' in the high-nibble case.
      Destination[0] = (UINT8)HexDigit(ArchMmioRead8(Address));
      break;
    case RenderHighNibble:
      Destination[0] = (UINT8)HexDigit(ArchMmioRead8(Address) >> 4);
      break;
    case RenderRawByte:
      Destination[0] = ArchMmioRead8(Address);
      break;
    case RenderFirmwareBits:
      Destination[0] = (UINT8)HexDigit(FirmwareBitsValue());
      break;
    case RenderVersionText:
      RenderVersionTextField(Destination);
      break;
  }
}

}  // namespace

// An unknown identifier leaves Destination untouched and reports nothing, so callers prepare the
// buffer with the value they want in that case. Its size is not checked; it must hold the field's
// full rendered length.
VOID ReadProductDataField(ProductDataFieldId Field, UINT8* Destination) {
  const FIELD_ENTRY* Entry = FindField(Field);
  if (Entry != nullptr) {
    RenderField(*Entry, Destination);
  }
}
