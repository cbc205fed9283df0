// CMOS RAM: the lower 128 bytes through ports 0x70/0x71 with the plain index, the upper 128
// through ports 0x72/0x73 with an index byte that has bit 7 set.
#include "hw/cmos.h"

#include "hw/port_io.h"

namespace {

constexpr UINT16 kLowerIndexPort = 0x70;
constexpr UINT16 kLowerDataPort = 0x71;
constexpr UINT16 kUpperIndexPort = 0x72;
constexpr UINT16 kUpperDataPort = 0x73;
constexpr UINT8 kUpperBankBit = 0x80;

UINT8 ReadPair(UINT16 IndexPort, UINT16 DataPort, UINT8 Index) {
  IoWrite8(IndexPort, Index);
  return IoRead8(DataPort);
}

VOID WritePair(UINT16 IndexPort, UINT16 DataPort, UINT8 Index, UINT8 Value) {
  IoWrite8(IndexPort, Index);
  IoWrite8(DataPort, Value);
}

}  // namespace

// The index byte goes out unchanged: below 0x80 to the lower pair, from 0x80 up to the upper one.
UINT8 CmosRead(UINT8 Index) {
  if (Index < kUpperBankBit) {
    return ReadPair(kLowerIndexPort, kLowerDataPort, Index);
  }
  return ReadPair(kUpperIndexPort, kUpperDataPort, Index);
}

VOID CmosWrite(UINT8 Index, UINT8 Value) {
  WritePair(kLowerIndexPort, kLowerDataPort, Index, Value);
}

UINT8 CmosReadUpper(UINT8 Index) {
  return ReadPair(kUpperIndexPort, kUpperDataPort, Index | kUpperBankBit);
}

VOID CmosWriteUpper(UINT8 Index, UINT8 Value) {
  WritePair(kUpperIndexPort, kUpperDataPort, Index | kUpperBankBit, Value);
}

UINT8 CmosReadField(UINT8 Index, UINT8 Mask, UINT8 Shift) {
  return static_cast<UINT8>((CmosRead(Index) & Mask) >> Shift);
}
