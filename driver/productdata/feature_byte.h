// Product-data generation, localization code and feature-bit queries.
#pragma once

#include "platform/efi_base.h"

BOOLEAN HasFeatureByteData(VOID);
// The 64-bit mask another firmware component leaves in "FeatureByteFlag"; 0 when it cannot be
// read in full.
UINT64 ReadFeatureByteMask(VOID);
VOID QueryFeatureByte(UINT16 Query, UINT8* Destination);
BOOLEAN IsLocalizationCodeAB2(VOID);

constexpr UINT16 FEATURE_QUERY_LOCALIZATION = 5;
constexpr UINT16 FEATURE_QUERY_FIRMWARE_CHARACTERISTICS = 17;
constexpr UINT32 LOCALIZATION_CODE_LENGTH = 3;

// The machine's three-character localization code: from the build identifier for newer product
// data, from the SKU number or field 5 for older data. Three zero bytes when there is none.
VOID ReadLocalizationCode(UINT8* Code);

// The SKU rule of older product data: when the SKU text (the bytes before the first zero, at
// most SkuLength) has a first word of 8 or more characters and holds a '#', Code receives the
// three characters after that '#' (zero bytes past the end of the text). Otherwise Code is left
// as the caller prepared it, normally holding field 5; a long first word without any '#' keeps
// that code too.
VOID SelectSkuLocalizationCode(const UINT8* Sku, UINTN SkuLength, UINT8* Code);
