// The machine's localization code, and the test for the one code the setup policy acts on.
#include "lib/memory.h"
#include "productdata/feature_byte.h"
#include "productdata/product_data.h"

namespace {

// Matches the 14 bytes that field 4 copies.
constexpr UINTN kSkuLength = 14;
constexpr UINTN kLongFirstWord = 8;

UINTN BoundedTextLength(const UINT8* Text, UINTN Maximum) {
  UINTN Length = 0;
  while (Length < Maximum && Text[Length] != 0) {
    ++Length;
  }
  return Length;
}

UINTN FirstWordLength(const UINT8* Text, UINTN Length) {
  UINTN Count = 0;
  while (Count < Length && Text[Count] != ' ') {
    ++Count;
  }
  return Count;
}

}  // namespace

// With "ABCDEFGH#AB2" the first word has 12 characters, the '#' is at 8, and bytes 9 to 11 give
// "AB2". If the text ended after "#A", the result would be 'A' and two zero bytes. Only the first
// '#' counts.
VOID SelectSkuLocalizationCode(const UINT8* Sku, UINTN SkuLength, UINT8* Code) {
  UINTN Length = BoundedTextLength(Sku, SkuLength);
  if (Length == 0 || FirstWordLength(Sku, Length) < kLongFirstWord) {
    return;
  }
  for (UINTN Hash = 0; Hash < Length; ++Hash) {
    if (Sku[Hash] != '#') {
      continue;
    }
    for (UINTN Index = 0; Index < LOCALIZATION_CODE_LENGTH; ++Index) {
      UINTN Source = Hash + 1 + Index;
      Code[Index] = Source < Length ? Sku[Source] : 0;
    }
    return;
  }
}

VOID ReadLocalizationCode(UINT8* Code) {
  SetMemory(Code, 0, LOCALIZATION_CODE_LENGTH);
  if (HasFeatureByteData()) {
    QueryFeatureByte(FEATURE_QUERY_LOCALIZATION, Code);
    return;
  }
  UINT8 Sku[16];
  SetMemory(Sku, 0, sizeof(Sku));
  // Field 5 goes in before the SKU rule runs, because that rule leaves Code alone when it finds
  // nothing.
  ReadProductDataField(PRODUCT_DATA_LOCALIZATION_CODE, Code);
  ReadProductDataField(PRODUCT_DATA_SKU_NUMBER, Sku);
  SelectSkuLocalizationCode(Sku, kSkuLength, Code);
}

BOOLEAN IsLocalizationCodeAB2(VOID) {
  UINT8 Code[LOCALIZATION_CODE_LENGTH];
  ReadLocalizationCode(Code);
  // Code has no terminator, so exactly three bytes are compared.
  return CompareMemory(Code, "AB2", LOCALIZATION_CODE_LENGTH) == 0;
}
