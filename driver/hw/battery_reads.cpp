// The battery values the EC keeps itself (presence, design capacity and voltage) and the
// smart-battery registers read through its relay. Every read checks presence first and leaves
// its outputs untouched when no battery is there.
#include "hw/battery.h"
#include "hw/ec.h"

namespace {

constexpr UINT8 kPresenceFirst = 0xA4;
constexpr UINT8 kPresenceFirstBit = 0x01;
constexpr UINT8 kPresenceSecond = 0x69;
constexpr UINT8 kPresenceSecondBit = 0x40;

// EC RAM offsets of the low bytes; the high byte follows each.
struct BATTERY_DESIGN_OFFSETS {
  UINT8 Capacity;
  UINT8 Voltage;
};
constexpr BATTERY_DESIGN_OFFSETS kDesignOffsets[2] = {{0x70, 0x74}, {0x7C, 0x80}};

constexpr UINT8 kSbsSpecificationInfo = 0x1A;
constexpr UINT8 kSbsManufactureDate = 0x1B;
constexpr UINT8 kSbsSerialNumber = 0x1C;
constexpr UINT8 kSbsManufacturerName = 0x20;
constexpr UINT8 kSbsDeviceName = 0x21;
constexpr UINT8 kSbsDeviceChemistry = 0x22;

BOOLEAN IsPresent(UINT8 Index) {
  UINT8 Present = 0;
  GetBatteryPresence(Index, &Present);
  return Present != 0;
}

// High byte first, then the low byte.
UINT16 ReadEcWord(UINT8 LowOffset) {
  UINT8 High = EcReadByte(static_cast<UINT8>(LowOffset + 1));
  UINT8 Low = EcReadByte(LowOffset);
  return static_cast<UINT16>(High * 256 + Low);
}

EFI_STATUS ReadDesignValue(UINT8 Index, BOOLEAN Voltage, UINT16* Value) {
  if (!IsPresent(Index)) {
    return EFI_SUCCESS;
  }
  const BATTERY_DESIGN_OFFSETS& Offsets = kDesignOffsets[Index == 0 ? 0 : 1];
  *Value = ReadEcWord(Voltage ? Offsets.Voltage : Offsets.Capacity);
  return EFI_SUCCESS;
}

// A word answer; bytes the EC fails to deliver keep the value the output had.
EFI_STATUS ReadSbsWord(UINT8 Index, UINT8 Register, UINT16* Value) {
  if (!IsPresent(Index)) {
    return EFI_SUCCESS;
  }
  UINT8 Bytes[2] = {static_cast<UINT8>(*Value), static_cast<UINT8>(*Value >> 8)};
  if (SmartBatteryRead(Index, Register, SbsAccessWord, Bytes) == 0) {
    return EFI_DEVICE_ERROR;
  }
  *Value = static_cast<UINT16>(Bytes[0] | (Bytes[1] << 8));
  return EFI_SUCCESS;
}

EFI_STATUS ReadSbsBlock(UINT8 Index, UINT8 Register, UINT8* Count, UINT8* Buffer) {
  if (!IsPresent(Index)) {
    return EFI_SUCCESS;
  }
  UINT8 Delivered = SmartBatteryRead(Index, Register, SbsAccessBlock, Buffer);
  if (Count != nullptr) {
    *Count = Delivered;
  }
  return Delivered == 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

CHAR8 HexDigit(UINT8 Value) {
  return static_cast<CHAR8>(Value < 10 ? Value + '0' : Value + 0x37);
}

}  // namespace

// Only battery 0 can be present: EC byte 0xA4 bit 0, then EC byte 0x69 bit 6.
EFI_STATUS GetBatteryPresence(UINT8 Index, UINT8* Present) {
  *Present = 0;
  if (Index != 0 || (EcReadByte(kPresenceFirst) & kPresenceFirstBit) == 0) {
    return EFI_SUCCESS;
  }
  *Present = (EcReadByte(kPresenceSecond) & kPresenceSecondBit) != 0 ? 1 : 0;
  return EFI_SUCCESS;
}

EFI_STATUS ReadBatteryDesignCapacity(UINT8 Index, UINT16* Value) {
  return ReadDesignValue(Index, false, Value);
}

EFI_STATUS ReadBatteryDesignVoltage(UINT8 Index, UINT16* Value) {
  return ReadDesignValue(Index, true, Value);
}

EFI_STATUS ReadBatterySerialNumber(UINT8 Index, UINT16* Value) {
  return ReadSbsWord(Index, kSbsSerialNumber, Value);
}

EFI_STATUS ReadBatteryManufactureDate(UINT8 Index, UINT16* Value) {
  return ReadSbsWord(Index, kSbsManufactureDate, Value);
}

EFI_STATUS ReadBatteryManufacturerName(UINT8 Index, UINT8* Buffer) {
  return ReadSbsBlock(Index, kSbsManufacturerName, nullptr, Buffer);
}

EFI_STATUS ReadBatteryDeviceName(UINT8 Index, UINT8* Count, UINT8* Buffer) {
  return ReadSbsBlock(Index, kSbsDeviceName, Count, Buffer);
}

EFI_STATUS ReadBatteryDeviceChemistry(UINT8 Index, UINT8* Count, UINT8* Buffer) {
  return ReadSbsBlock(Index, kSbsDeviceChemistry, Count, Buffer);
}

// Version and revision of the smart-battery standard the battery follows, from the low byte of
// SpecificationInfo: "<hex digit>.<hex digit>" and a zero byte.
EFI_STATUS ReadBatterySpecificationText(UINT8 Index, UINT8* Length, UINT8* Buffer) {
  if (!IsPresent(Index)) {
    return EFI_SUCCESS;
  }
  UINT8 Word[2] = {0, 0};
  UINT8 Delivered = SmartBatteryRead(Index, kSbsSpecificationInfo, SbsAccessWord, Word);
  if (Length != nullptr) {
    *Length = Delivered == 0 ? 0 : 4;
  }
  if (Delivered == 0) {
    return EFI_DEVICE_ERROR;
  }
  Buffer[0] = static_cast<UINT8>(HexDigit(Word[0] >> 4));
  Buffer[1] = '.';
  Buffer[2] = static_cast<UINT8>(HexDigit(Word[0] & 0x0F));
  Buffer[3] = 0;
  return EFI_SUCCESS;
}
