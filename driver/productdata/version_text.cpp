// Field 7: the system version text. Most positions render one byte of the second block; three
// combine bits of several bytes; positions 2 and 3 carry a check value over all the others.
#include "productdata/version_text.h"

#include "productdata/product_data.h"
#include "productdata/product_data_flash.h"

namespace {

enum POSITION_RENDERING : UINT8 {
  PositionCopy,
  PositionHex,
  PositionLowNibble,
  PositionHighNibble
};

struct POSITION_ENTRY {
  UINT8 Position;
  UINT16 Offset;
  POSITION_RENDERING Rendering;
  UINT8 Count;  // bytes read from Offset on
};

constexpr POSITION_ENTRY kPositions[] = {
    {0, 0x087, PositionCopy, 2},       {4, 0x089, PositionCopy, 3},
    {8, 0x0F8, PositionHex, 1},        {10, 0x0F9, PositionLowNibble, 1},
    {12, 0x0FA, PositionHex, 1},       {14, 0x0FB, PositionLowNibble, 1},
    {15, 0x08C, PositionLowNibble, 1}, {16, 0x08D, PositionLowNibble, 1},
    {17, 0x08E, PositionLowNibble, 1}, {18, 0x0FD, PositionHighNibble, 1},
    {19, 0x0F4, PositionLowNibble, 1}, {20, 0x086, PositionLowNibble, 1},
    {21, 0x0F3, PositionLowNibble, 1}, {23, 0x029, PositionLowNibble, 1},
    {24, 0x030, PositionLowNibble, 1},
};

constexpr UINT8 kCheckPosition = 2;
constexpr UINT8 kRevisionPosition = 7;
constexpr UINT8 kFirmwareBitsPosition = 11;
constexpr UINT8 kPresencePosition = 22;

VOID RenderPosition(const POSITION_ENTRY& Entry, UINT8* Text) {
  UINT8* Out = Text + Entry.Position;
  switch (Entry.Rendering) {
    case PositionCopy:
      for (UINT32 Index = 0; Index < Entry.Count; ++Index) {
        Out[Index] = ReadSecondBlockByte(Entry.Offset + Index);
      }
      break;
    case PositionHex:
      RenderHexBytes(PRODUCT_DATA_SECOND_BLOCK, Entry.Offset, Entry.Count, Out);
      break;
    case PositionLowNibble:
      Out[0] = (UINT8)HexDigit(ReadSecondBlockByte(Entry.Offset));
      break;
    case PositionHighNibble:
      Out[0] = (UINT8)HexDigit(ReadSecondBlockByte(Entry.Offset) >> 4);
      break;
  }
}

// Bit 3 and bit 0 come from d, the board revision byte 0x08F less one (0 when its low three bits
// are clear); bit 2 from byte 0x028, bit 1 from byte 0x084.
UINT8 RevisionValue() {
  UINT8 Revision = ReadSecondBlockByte(0x08F);
  UINT8 D = (Revision & 0x07) != 0 ? (UINT8)(Revision - 1) : 0;
  return (UINT8)(((D >> 1) & 1) << 3 | (ReadSecondBlockByte(0x028) & 1) << 2 |
                 (ReadSecondBlockByte(0x084) & 1) << 1 | (D & 1));
}

// One bit each for whether bytes 0x031, 0x027 and 0x0F2 are programmed at all.
UINT8 PresenceValue() {
  return (UINT8)((ReadSecondBlockByte(0x031) != 0 ? 4 : 0) |
                 (ReadSecondBlockByte(0x027) != 0 ? 2 : 0) |
                 (ReadSecondBlockByte(0x0F2) != 0 ? 1 : 0));
}

// The two's complement of the byte sum, so that sum plus check value is a multiple of 256.
VOID WriteCheckCharacters(UINT8* Text) {
  UINT8 Sum = 0;
  for (UINT32 Index = 0; Index < VERSION_TEXT_LENGTH; ++Index) {
    Sum = (UINT8)(Sum + Text[Index]);
  }
  UINT8 Check = (UINT8)(0 - Sum);
  Text[kCheckPosition] = (UINT8)HexDigit(Check >> 4);
  Text[kCheckPosition + 1] = (UINT8)HexDigit(Check);
}

}  // namespace

UINT8 FirmwareBitsValue(VOID) {
  return (UINT8)((ReadSecondBlockByte(0x0FD) & 1) << 2 | (ReadSecondBlockByte(0x0F7) & 1) << 1 |
                 (ReadSecondBlockByte(0x0F6) & 1));
}

VOID RenderVersionTextField(UINT8* Destination) {
  for (UINT32 Index = 0; Index < VERSION_TEXT_LENGTH; ++Index) {
    Destination[Index] = 0;
  }
  for (const POSITION_ENTRY& Entry : kPositions) {
    RenderPosition(Entry, Destination);
  }
  Destination[kRevisionPosition] = (UINT8)HexDigit(RevisionValue());
  Destination[kFirmwareBitsPosition] = (UINT8)HexDigit(FirmwareBitsValue());
  Destination[kPresencePosition] = (UINT8)HexDigit(PresenceValue());
  WriteCheckCharacters(Destination);
}
