// BATTERY_INFO_RECORD: the battery's identification collected through the EC, texts widened to
// UCS-2. Which fields are read depends on the record's Request code.
#include <stddef.h>

#include "hw/battery.h"
#include "lib/memory.h"

namespace {

constexpr UINT8 kRequestDesignCapacity = 0x11;
constexpr UINT8 kRequestDesignVoltage = 0x12;
constexpr UINT8 kRequestSerialNumber = 0x13;
constexpr UINT8 kRequestManufactureDate = 0x14;
constexpr UINT8 kRequestSerialDateText = 0x15;
constexpr UINT8 kRequestManufacturerName = 0x16;
constexpr UINT8 kRequestEverything = 0x10;

constexpr UINTN kWorkingBufferSize = 40;
constexpr UINTN kTextCharacters = 40;
constexpr UINT8 kBattery = 0;

constexpr CHAR8 kNotInstalled[] = "Not Installed";

// The record is packed: its texts are written byte by byte, never through a CHAR16 pointer.
UINT8* FieldBytes(BATTERY_INFO_RECORD* Record, UINTN Offset) {
  return reinterpret_cast<UINT8*>(Record) + Offset;
}

// Bytes up to the first zero, each zero-extended to one little-endian UCS-2 unit, then a zero
// unit. The copy stops one unit short of the field so the terminator always fits.
VOID WidenText(const UINT8* Source, UINTN SourceSize, UINT8* Field) {
  UINTN Length = 0;
  while (Length < SourceSize && Length < kTextCharacters - 1 && Source[Length] != 0) {
    Field[2 * Length] = Source[Length];
    Field[2 * Length + 1] = 0;
    ++Length;
  }
  Field[2 * Length] = 0;
  Field[2 * Length + 1] = 0;
}

VOID WidenInto(BATTERY_INFO_RECORD* Record, UINTN Offset, const UINT8* Work) {
  WidenText(Work, kWorkingBufferSize, FieldBytes(Record, Offset));
}

VOID WriteSerialDateText(BATTERY_INFO_RECORD* Record, UINT16 Serial, UINT16 Date, UINT8* Work) {
  SetMemory(Work, 0, kWorkingBufferSize);
  FormatBatterySerialDate(Serial, Date, Work);
  WidenInto(Record, offsetof(BATTERY_INFO_RECORD, SerialDateText), Work);
}

VOID WriteManufacturerName(BATTERY_INFO_RECORD* Record, UINT8* Work) {
  SetMemory(Work, 0, kWorkingBufferSize);
  ReadBatteryManufacturerName(kBattery, Work);
  WidenInto(Record, offsetof(BATTERY_INFO_RECORD, ManufacturerName), Work);
}

// Word values go through a local: the record's fields may sit at odd addresses.
typedef EFI_STATUS (*BATTERY_WORD_READ)(UINT8 Index, UINT16* Value);

UINT16 ReadWord(BATTERY_WORD_READ Read, UINT16 Current) {
  UINT16 Value = Current;
  Read(kBattery, &Value);
  return Value;
}

VOID FillEverything(BATTERY_INFO_RECORD* Record, UINT8* Work) {
  Record->DesignCapacity = ReadWord(ReadBatteryDesignCapacity, Record->DesignCapacity);
  Record->DesignVoltage = ReadWord(ReadBatteryDesignVoltage, Record->DesignVoltage);
  Record->SerialNumber = ReadWord(ReadBatterySerialNumber, Record->SerialNumber);
  Record->ManufactureDate = ReadWord(ReadBatteryManufactureDate, Record->ManufactureDate);
  WriteManufacturerName(Record, Work);
  WriteSerialDateText(Record, Record->SerialNumber, Record->ManufactureDate, Work);

  SetMemory(Work, 0, kWorkingBufferSize);
  ReadBatteryDeviceName(kBattery, nullptr, Work);
  WidenInto(Record, offsetof(BATTERY_INFO_RECORD, DeviceName), Work);

  SetMemory(Work, 0, kWorkingBufferSize);
  ReadBatteryDeviceChemistry(kBattery, nullptr, Work);
  WidenInto(Record, offsetof(BATTERY_INFO_RECORD, DeviceChemistry), Work);

  SetMemory(Work, 0, kWorkingBufferSize);
  ReadBatterySpecificationText(kBattery, nullptr, Work);
  WidenInto(Record, offsetof(BATTERY_INFO_RECORD, SpecificationText), Work);
}

VOID FillRequested(BATTERY_INFO_RECORD* Record, UINT8* Work) {
  switch (Record->Request) {
    case kRequestDesignCapacity:
      Record->DesignCapacity = ReadWord(ReadBatteryDesignCapacity, Record->DesignCapacity);
      return;
    case kRequestDesignVoltage:
      Record->DesignVoltage = ReadWord(ReadBatteryDesignVoltage, Record->DesignVoltage);
      return;
    case kRequestSerialNumber:
      Record->SerialNumber = ReadWord(ReadBatterySerialNumber, Record->SerialNumber);
      return;
    case kRequestManufactureDate:
      Record->ManufactureDate = ReadWord(ReadBatteryManufactureDate, Record->ManufactureDate);
      return;
    case kRequestSerialDateText: {
      UINT16 Serial = ReadWord(ReadBatterySerialNumber, 0);
      UINT16 Date = ReadWord(ReadBatteryManufactureDate, 0);
      WriteSerialDateText(Record, Serial, Date, Work);
      return;
    }
    case kRequestManufacturerName:
      WriteManufacturerName(Record, Work);
      return;
    default:
      FillEverything(Record, Work);
      return;
  }
}

}  // namespace

// The record comes with Request set and every other byte zero. "Not Installed" is the device
// name until a present battery's own name replaces it. The single reads' statuses are not
// looked at: a failed block read leaves an empty text, a failed word read the field as it was.
BOOLEAN FillBatteryInfoRecord(BATTERY_INFO_RECORD* Record) {
  UINT8 Work[kWorkingBufferSize];
  SetMemory(Work, 0, kWorkingBufferSize);
  WidenText(reinterpret_cast<const UINT8*>(kNotInstalled), sizeof(kNotInstalled),
            FieldBytes(Record, offsetof(BATTERY_INFO_RECORD, DeviceName)));
  UINT8 Present = 0;
  GetBatteryPresence(kBattery, &Present);
  if (Present != 0) {
    FillRequested(Record, Work);
  }
  return true;
}

VOID BuildBatteryInfoRecord(VOID* Destination) {
  BATTERY_INFO_RECORD Scratch;
  SetMemory(&Scratch, 0, sizeof(Scratch));
  Scratch.Request = kRequestEverything;
  FillBatteryInfoRecord(&Scratch);
  CopyMemory(Destination, &Scratch, sizeof(Scratch));
}

VOID GetBatterySerialNumber(UINT16* Serial) {
  BATTERY_INFO_RECORD Scratch;
  SetMemory(&Scratch, 0, sizeof(Scratch));
  Scratch.Request = kRequestSerialNumber;
  FillBatteryInfoRecord(&Scratch);
  *Serial = Scratch.SerialNumber;
}
