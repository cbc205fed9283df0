// The factory-written product data blocks in flash, read field by field as text.
#pragma once

#include "platform/efi_base.h"

constexpr UINT64 PRODUCT_DATA_FIRST_BLOCK = 0xFFC41000;
constexpr UINT64 PRODUCT_DATA_SECOND_BLOCK = 0xFFC42000;

typedef UINT16 ProductDataFieldId;

VOID ReadProductDataField(ProductDataFieldId Field, UINT8* Destination);
VOID ReadProductDataString(UINT32 Offset, UINT8* Destination, UINT32 Maximum);
UINT8 HexTextToByte(const CHAR8* Text);
