// The SMBIOS structure types this driver edits and the offsets of the fields it reads or writes
// in them, as each structure lays them out. A string field holds a string number; a type 11
// structure is addressed by string number instead (SmbiosUpdateOemString).
#pragma once

#include "platform/efi_base.h"

constexpr UINT8 SMBIOS_TYPE_FIRMWARE_INFORMATION = 0;
constexpr UINT8 SMBIOS_TYPE_SYSTEM_INFORMATION = 1;
constexpr UINT8 SMBIOS_TYPE_BASEBOARD_INFORMATION = 2;
constexpr UINT8 SMBIOS_TYPE_SYSTEM_ENCLOSURE = 3;
constexpr UINT8 SMBIOS_TYPE_OEM_STRINGS = 11;
constexpr UINT8 SMBIOS_TYPE_PORTABLE_BATTERY = 22;

// Type 0, firmware information. The characteristics are 8 bytes; byte n holds bits 8n to 8n+7.
constexpr UINT8 SMBIOS_FIRMWARE_CHARACTERISTICS = 0x0A;
constexpr UINT8 SMBIOS_FIRMWARE_MAJOR_RELEASE = 0x14;
constexpr UINT8 SMBIOS_FIRMWARE_MINOR_RELEASE = 0x15;
constexpr UINT8 SMBIOS_FIRMWARE_EC_MAJOR_RELEASE = 0x16;
constexpr UINT8 SMBIOS_FIRMWARE_EC_MINOR_RELEASE = 0x17;

// Type 1, system information.
constexpr UINT8 SMBIOS_SYSTEM_MANUFACTURER = 0x04;
constexpr UINT8 SMBIOS_SYSTEM_PRODUCT_NAME = 0x05;
constexpr UINT8 SMBIOS_SYSTEM_VERSION = 0x06;
constexpr UINT8 SMBIOS_SYSTEM_SERIAL_NUMBER = 0x07;
constexpr UINT8 SMBIOS_SYSTEM_UUID = 0x08;  // 16 bytes
constexpr UINT8 SMBIOS_SYSTEM_SKU_NUMBER = 0x19;
constexpr UINT8 SMBIOS_SYSTEM_FAMILY = 0x1A;

// Type 2, baseboard information.
constexpr UINT8 SMBIOS_BASEBOARD_MANUFACTURER = 0x04;
constexpr UINT8 SMBIOS_BASEBOARD_PRODUCT = 0x05;
constexpr UINT8 SMBIOS_BASEBOARD_VERSION = 0x06;
constexpr UINT8 SMBIOS_BASEBOARD_SERIAL_NUMBER = 0x07;

// Type 3, system enclosure.
constexpr UINT8 SMBIOS_ENCLOSURE_MANUFACTURER = 0x04;
constexpr UINT8 SMBIOS_ENCLOSURE_ASSET_TAG = 0x08;
constexpr UINT8 SMBIOS_ENCLOSURE_OEM_DEFINED = 0x0D;  // 4 bytes

// Type 22, portable battery.
constexpr UINT8 SMBIOS_BATTERY_MANUFACTURER = 0x05;
constexpr UINT8 SMBIOS_BATTERY_MANUFACTURE_DATE = 0x06;
constexpr UINT8 SMBIOS_BATTERY_SERIAL_NUMBER = 0x07;
constexpr UINT8 SMBIOS_BATTERY_DEVICE_NAME = 0x08;
constexpr UINT8 SMBIOS_BATTERY_DEVICE_CHEMISTRY = 0x09;
constexpr UINT8 SMBIOS_BATTERY_DESIGN_CAPACITY = 0x0A;  // 16 bits
constexpr UINT8 SMBIOS_BATTERY_DESIGN_VOLTAGE = 0x0C;   // 16 bits
constexpr UINT8 SMBIOS_BATTERY_SBDS_VERSION = 0x0E;
constexpr UINT8 SMBIOS_BATTERY_SBDS_SERIAL_NUMBER = 0x10;     // 16 bits
constexpr UINT8 SMBIOS_BATTERY_SBDS_MANUFACTURE_DATE = 0x12;  // 16 bits
constexpr UINT8 SMBIOS_BATTERY_SBDS_DEVICE_CHEMISTRY = 0x14;
constexpr UINT8 SMBIOS_BATTERY_DESIGN_CAPACITY_MULTIPLIER = 0x15;
constexpr UINT8 SMBIOS_BATTERY_OEM_SPECIFIC = 0x16;  // 4 bytes
