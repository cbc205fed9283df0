// The board variant, wired on eight chipset pins: bit 7 of each pin's register at 0xFED801B2 +
// pin. The value is read afresh for every question.
#include "hw/board_straps.h"

#include "platform/arch.h"

namespace {

// The registers are consecutive bytes, so pin 7 is read at 0xFED801B9.
constexpr UINT64 kFirstStrapRegister = 0xFED801B2;
constexpr UINT32 kStrapCount = 8;
constexpr UINT8 kPinLevel = 0x80;

constexpr UINT8 kBit0 = 0x01;
constexpr UINT8 kBit1 = 0x02;
constexpr UINT8 kBit2 = 0x04;
constexpr UINT8 kBit3 = 0x08;
constexpr UINT8 kBit4 = 0x10;
constexpr UINT8 kBits1And2 = kBit1 | kBit2;

constexpr UINT32 kSubsystemVendorId = 0x7E51;
// The three bases below this one are two apart, which leaves room to add bit 0 without reaching
// the next base.
constexpr UINT16 kDeviceBit4Set = 0x22A9;
constexpr UINT16 kDeviceBitsEqual = 0x2260;
constexpr UINT16 kDeviceBit1Alone = 0x2262;
constexpr UINT16 kDeviceBit2Alone = 0x2264;

UINT8 Bits1And2(UINT8 Straps) {
  return Straps & kBits1And2;
}
// Of this test and the two below, exactly one holds for any strap value.
BOOLEAN Bit1EqualBit2(UINT8 Straps) {
  return Bits1And2(Straps) == 0 || Bits1And2(Straps) == kBits1And2;
}
BOOLEAN Bit1NotBit2(UINT8 Straps) {
  return Bits1And2(Straps) == kBit1;
}
BOOLEAN Bit2NotBit1(UINT8 Straps) {
  return Bits1And2(Straps) == kBit2;
}

// Device half of the subsystem ID; bit 4 wins over everything, bit 3 plays no part.
UINT16 SubsystemDevice(UINT8 Straps) {
  // Returning here also leaves out bit 0, so all boards with bit 4 set share one device number.
  if ((Straps & kBit4) != 0) {
    return kDeviceBit4Set;
  }
  UINT16 Base = kDeviceBitsEqual;
  if (Bit1NotBit2(Straps)) {
    Base = kDeviceBit1Alone;
  } else if (Bit2NotBit1(Straps)) {
    Base = kDeviceBit2Alone;
  }
  // Straps 0x03 have bit 1 without bit 2, which selects 0x2262; bit 0 then makes it 0x2263.
  return static_cast<UINT16>(Base + (Straps & kBit0));
}

}  // namespace

// Pin n becomes bit n of the result: with only pins 0 and 4 high it is 0x11.
UINT8 ReadBoardStraps(VOID) {
  UINT8 Straps = 0;
  for (UINT32 Pin = 0; Pin < kStrapCount; ++Pin) {
    if ((ArchMmioRead8(kFirstStrapRegister + Pin) & kPinLevel) != 0) {
      Straps |= static_cast<UINT8>(1u << Pin);
    }
  }
  return Straps;
}

BOOLEAN IsBoardStrapBit0Clear(VOID) {
  return (ReadBoardStraps() & kBit0) == 0;
}
BOOLEAN IsBoardStrapBit3Set(VOID) {
  return (ReadBoardStraps() & kBit3) != 0;
}
BOOLEAN IsBoardStrapBit4Set(VOID) {
  return (ReadBoardStraps() & kBit4) != 0;
}
BOOLEAN IsBoardStrapBit1EqualBit2(VOID) {
  return Bit1EqualBit2(ReadBoardStraps());
}
BOOLEAN IsBoardStrapBit1NotBit2(VOID) {
  return Bit1NotBit2(ReadBoardStraps());
}
BOOLEAN IsBoardStrapBit2NotBit1(VOID) {
  return Bit2NotBit1(ReadBoardStraps());
}

// The device number goes in the upper half and the vendor in the lower: straps 0x03 give
// 0x22637E51. One strap reading serves the whole ID.
UINT32 GetBoardSubsystemId(VOID) {
  return (static_cast<UINT32>(SubsystemDevice(ReadBoardStraps())) << 16) | kSubsystemVendorId;
}
