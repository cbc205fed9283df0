// The factory-written product data blocks in flash, read field by field as text.
#pragma once

#include "platform/efi_base.h"

constexpr UINT64 PRODUCT_DATA_FIRST_BLOCK = 0xFFC41000;
constexpr UINT64 PRODUCT_DATA_SECOND_BLOCK = 0xFFC42000;

typedef UINT16 ProductDataFieldId;

// The fields that the driver reads by name.
constexpr ProductDataFieldId PRODUCT_DATA_SERIAL_NUMBER = 0;
constexpr ProductDataFieldId PRODUCT_DATA_PRODUCT_NAME = 1;
constexpr ProductDataFieldId PRODUCT_DATA_UUID = 3;  // 32 hexadecimal digits, stored byte order
constexpr ProductDataFieldId PRODUCT_DATA_SKU_NUMBER = 4;
constexpr ProductDataFieldId PRODUCT_DATA_LOCALIZATION_CODE = 5;
constexpr ProductDataFieldId PRODUCT_DATA_VERSION_TEXT = 7;
constexpr ProductDataFieldId PRODUCT_DATA_FIRMWARE_CHARACTERISTICS = 17;
constexpr ProductDataFieldId PRODUCT_DATA_FIRMWARE_FEATURE_BITS = 19;  // one hexadecimal digit
constexpr ProductDataFieldId PRODUCT_DATA_ENCLOSURE_OEM_BYTE = 20;
constexpr ProductDataFieldId PRODUCT_DATA_ENCLOSURE_OEM_BITS = 21;  // one hexadecimal digit
constexpr ProductDataFieldId PRODUCT_DATA_GENERATION = 26;
constexpr ProductDataFieldId PRODUCT_DATA_ASSET_TAG = 32;
constexpr ProductDataFieldId PRODUCT_DATA_BASEBOARD_SERIAL_NUMBER = 33;

// A printable text of the first block (ReadProductDataString): where it starts, and the most
// characters it has.
struct PRODUCT_DATA_TEXT {
  UINT32 Offset;
  UINT32 Maximum;
};
constexpr PRODUCT_DATA_TEXT PRODUCT_DATA_BUILD_ID = {0x023, 21};
constexpr PRODUCT_DATA_TEXT PRODUCT_DATA_FEATURE_BYTE_TEXT = {0x038, 200};

VOID ReadProductDataField(ProductDataFieldId Field, UINT8* Destination);
VOID ReadProductDataString(UINT32 Offset, UINT8* Destination, UINT32 Maximum);
UINT8 HexTextToByte(const CHAR8* Text);
