// Which generation the product data is, and the two feature queries that newer data answers.
#include "productdata/feature_byte.h"

#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "productdata/product_data.h"

namespace {

constexpr CHAR8 kFirstNewerGeneration[3] = {'1', '3', '0'};
constexpr UINT64 kFirmwareCharacteristicsBit = 1ULL << 21;
constexpr UINTN kLocalizationMarkerSpan = 5;  // "#D" and the three code characters

// The three characters after the first "#D" of the build identifier, when that many follow.
VOID FindBuildIdLocalization(UINT8* Destination) {
  UINT8 Text[256];
  SetMemory(Text, 0, sizeof(Text));
  ReadProductDataString(PRODUCT_DATA_BUILD_ID.Offset, Text, PRODUCT_DATA_BUILD_ID.Maximum);
  UINTN Length = AsciiStrLen(reinterpret_cast<const CHAR8*>(Text));
  for (UINTN Index = 0; Index + kLocalizationMarkerSpan <= Length; ++Index) {
    if (Text[Index] == '#' && Text[Index + 1] == 'D') {
      CopyMemory(Destination, Text + Index + 2, LOCALIZATION_CODE_LENGTH);
      return;
    }
  }
}

}  // namespace

UINT64 ReadFeatureByteMask(VOID) {
  UINT64 Mask = 0;
  UINTN Size = sizeof(Mask);
  if (EFI_ERROR(
          gRT->GetVariable(u"FeatureByteFlag", &gEfiGlobalVariableGuid, nullptr, &Size, &Mask))) {
    return 0;
  }
  return Mask;
}

// Field 26 compared with "130" byte by byte as signed values, so erased (0xFF) and empty fields
// both count as older data.
BOOLEAN HasFeatureByteData(VOID) {
  UINT8 Field[3] = {0, 0, 0};
  ReadProductDataField(PRODUCT_DATA_GENERATION, Field);
  for (UINT32 Index = 0; Index < sizeof(Field); ++Index) {
    INT8 Stored = (INT8)Field[Index];
    INT8 Reference = (INT8)kFirstNewerGeneration[Index];
    if (Stored != Reference) {
      return Stored > Reference;
    }
  }
  return true;
}

VOID QueryFeatureByte(UINT16 Query, UINT8* Destination) {
  if (!HasFeatureByteData()) {
    return;
  }
  UINT64 Mask = ReadFeatureByteMask();
  if (Query == FEATURE_QUERY_LOCALIZATION) {
    FindBuildIdLocalization(Destination);
  } else if (Query == FEATURE_QUERY_FIRMWARE_CHARACTERISTICS) {
    if ((Mask & kFirmwareCharacteristicsBit) != 0) {
      Destination[0] = '2';
      Destination[1] = '5';
    }
  }
}
