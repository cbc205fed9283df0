// Smart-battery identification read through the EC, and the record kept in "VarBatInfo".
#pragma once

#include "platform/efi_base.h"

#pragma pack(push, 1)
// Packed, so the five texts of 80 bytes each follow the 10-byte head without gaps: 10 + 5 * 80 =
// 410.
struct BATTERY_INFO_RECORD {
  // Codes 0x11 to 0x16 each select one value or text; 0x10 and other codes read everything.
  UINT8 Request;
  UINT8 Reserved;
  UINT16 DesignCapacity;
  UINT16 DesignVoltage;
  UINT16 SerialNumber;
  // Bits 0-4 hold the day, bits 5-8 the month and bits 9-15 the years since 1980: 0x5865 is
  // 03/05/2024.
  UINT16 ManufactureDate;
  // Each text holds at most 39 characters, since the last unit is kept for the zero.
  CHAR16 SerialDateText[40];
  CHAR16 ManufacturerName[40];
  CHAR16 DeviceName[40];
  CHAR16 DeviceChemistry[40];
  CHAR16 SpecificationText[40];
};
#pragma pack(pop)
static_assert(sizeof(BATTERY_INFO_RECORD) == 410, "battery record is 410 bytes");
static_assert(offsetof(BATTERY_INFO_RECORD, SerialDateText) == 10, "battery record layout");
static_assert(offsetof(BATTERY_INFO_RECORD, ManufacturerName) == 90, "battery record layout");
static_assert(offsetof(BATTERY_INFO_RECORD, DeviceName) == 170, "battery record layout");
static_assert(offsetof(BATTERY_INFO_RECORD, DeviceChemistry) == 250, "battery record layout");
static_assert(offsetof(BATTERY_INFO_RECORD, SpecificationText) == 330, "battery record layout");

enum SMART_BATTERY_ACCESS : UINT8 { SbsAccessByte = 0, SbsAccessWord = 1, SbsAccessBlock = 2 };

EFI_STATUS GetBatteryPresence(UINT8 Index, UINT8* Present);
// Success is also returned when the battery is absent, so set *Value beforehand to tell the cases
// apart.
EFI_STATUS ReadBatteryDesignCapacity(UINT8 Index, UINT16* Value);
EFI_STATUS ReadBatteryDesignVoltage(UINT8 Index, UINT16* Value);
EFI_STATUS ReadBatterySerialNumber(UINT8 Index, UINT16* Value);
EFI_STATUS ReadBatteryManufactureDate(UINT8 Index, UINT16* Value);
EFI_STATUS ReadBatteryManufacturerName(UINT8 Index, UINT8* Buffer);
// Count may be null when the caller does not need the length.
EFI_STATUS ReadBatteryDeviceName(UINT8 Index, UINT8* Count, UINT8* Buffer);
EFI_STATUS ReadBatteryDeviceChemistry(UINT8 Index, UINT8* Count, UINT8* Buffer);
EFI_STATUS ReadBatterySpecificationText(UINT8 Index, UINT8* Length, UINT8* Buffer);
// The read functions take a return of 0 as failure and otherwise as the number of bytes delivered.
UINT8 SmartBatteryRead(UINT8 Index, UINT8 Register, UINT8 Access, UINT8* Buffer);
// Fills exactly 16 bytes; zero the buffer first if the text must be terminated.
VOID FormatBatterySerialDate(UINT16 Serial, UINT16 Date, UINT8* Buffer);
BOOLEAN FillBatteryInfoRecord(BATTERY_INFO_RECORD* Record);
VOID BuildBatteryInfoRecord(VOID* Destination);
// Gives 0 when no battery is present, because the scratch record starts zeroed.
VOID GetBatterySerialNumber(UINT16* Serial);
