// The last two ready-to-boot hooks: software SMI 0xE2, then the board variant, setup choices,
// localization, product data and feature codes and the memory size handed to the EC, a few
// NVS fields, and two chipset index/value pairs on two board variants.
#include "boottasks/feature_mask_codes.h"
#include "boottasks/module_detection.h"
#include "boottasks/nvs_fields.h"
#include "boottasks/ready_to_boot_hooks.h"
#include "hw/board_straps.h"
#include "hw/ec.h"
#include "hw/pci.h"
#include "hw/port_io.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/efi_platform_record.h"
#include "platform/firmware.h"
#include "productdata/feature_byte.h"
#include "productdata/product_data.h"
#include "productdata/product_data_flash.h"
#include "setup/setup_variable.h"

namespace {

constexpr UINT16 kSwSmiPort = 0xB2;
constexpr UINT8 kReadyToBootSwSmi = 0xE2;
constexpr UINT16 kChipsetIndexPort = 0xC00;
constexpr UINT16 kChipsetDataPort = 0xC01;

// EC RAM bytes.
constexpr UINT8 kEcBoardVariant = 0x43;  // bit 0 strap 3, bit 3 "Setup" 89, bit 4 strap 0
constexpr UINT8 kEcStrap4 = 0x45;        // bit 0
constexpr UINT8 kEcStrap4Sticky = 0x67;  // bit 1, set only
constexpr UINT8 kEcStrapPair = 0xA7;     // bits 3 to 5: strap bits 2 and 1
constexpr UINT8 kEcMemoryFlags = 0xAA;   // bit 1: at most 4096 MB
constexpr UINT8 kEcChipsetCode = 0xBB;
constexpr UINT8 kEcProductByte = 0xC0;
constexpr UINT8 kEcLocalization = 0xD7;
constexpr UINT8 kEcFeatureA = 0xEA;
constexpr UINT8 kEcFeatureB = 0xEB;
constexpr UINT8 kEcStrap0Command = 0x95;

// Product data bytes of the second block.
constexpr UINT32 kProductEcByteOffset = 0x08F;
constexpr UINT32 kProductFeatureAOffset = 0x0F9;
constexpr UINT32 kProductFeatureBOffset = 0x086;

constexpr UINTN kSetupOption89 = 89;
constexpr UINTN kSetupOption40 = 40;
constexpr UINT32 kChipsetRegister = 0x001803DC;  // bus 0, device 0x18, function 3, 0xDC

constexpr ProductDataFieldId kSkuField = 4;
constexpr ProductDataFieldId kLocalizationField = 5;
constexpr UINTN kSkuLength = 14;
constexpr UINTN kSkuLastMarker = 10;  // a '#' after this leaves no room for a code after it
constexpr UINTN kCodeLength = 3;

UINT8 WithBit(UINT8 Value, UINT8 Bit, BOOLEAN Set) {
  return Set ? (UINT8)(Value | Bit) : (UINT8)(Value & ~Bit);
}

// One bit of an EC byte set or cleared; a byte that cannot be read is not written.
VOID EcSetBit(UINT8 Offset, UINT8 Bit, BOOLEAN Set) {
  EcModifyByte(Offset, Set ? 0 : Bit, Set ? Bit : 0);
}

// Steps 3 to 6: the straps into EC 0x43, 0x45 and 0x67, and the strap-0 command. EC 0x43 is
// written back only when its read succeeded.
VOID ProgramStrapBits(VOID) {
  UINT8 Variant = 0;
  BOOLEAN VariantRead = !EFI_ERROR(EcReadByteEx(kEcBoardVariant, &Variant));
  BOOLEAN Strap0 = !IsBoardStrapBit0Clear();
  Variant = WithBit(Variant, 0x10, Strap0);
  if (Strap0) {
    EcIssueCommand(kEcStrap0Command);
  }
  if (IsBoardStrapBit4Set()) {
    EcSetBit(kEcStrap4Sticky, 0x02, 1);
  }
  if (VariantRead) {
    EcWriteByte(kEcBoardVariant, WithBit(Variant, 0x01, IsBoardStrapBit3Set()));
  }
  EcSetBit(kEcStrap4, 0x01, IsBoardStrapBit4Set());
}

// Step 7: only a "Setup" read that holds byte 89 is used.
VOID ProgramSetupChoices(VOID) {
  UINT8 Setup[SETUP_VARIABLE_SIZE];
  UINTN Size = 0;
  if (EFI_ERROR(ReadSetupVariable(Setup, &Size, kSetupOption89 + 1))) {
    return;
  }
  BOOLEAN Option89 = Setup[kSetupOption89] != 0;
  EcSetBit(kEcBoardVariant, 0x08, Option89);
  NvsWrite8(NVS_SETUP_OPTION_89, Option89 ? 1 : 0);
  NvsWrite8(NVS_SETUP_OPTION_40, Setup[kSetupOption40] != 0 ? 1 : 0);
}

UINT8 LocalizationNumber(const UINT8* Code) {
  if (CompareMemory(Code, "ABZ", kCodeLength) == 0) {
    return 1;
  }
  if (CompareMemory(Code, "UUZ", kCodeLength) == 0) {
    return 2;
  }
  return 0;
}

// Step 9: the code after the SKU's '#', or field 5 when the '#' comes too late or not at all.
UINT8 ReadLocalizationNumber(VOID) {
  UINT8 Sku[kSkuLength + 1];
  UINT8 Field5[kCodeLength + 1];
  SetMemory(Sku, 0, sizeof(Sku));
  SetMemory(Field5, 0, sizeof(Field5));
  ReadProductDataField(kSkuField, Sku);
  ReadProductDataField(kLocalizationField, Field5);
  if (Sku[0] == 0 || Sku[0] == ' ') {
    return 0;
  }
  UINTN Marker = 0;
  while (Marker < kSkuLength && Sku[Marker] != '#') {
    Marker++;
  }
  return LocalizationNumber(Marker <= kSkuLastMarker ? Sku + Marker + 1 : Field5);
}

VOID ReadPlatformRecordByte(VOID) {
  VOID* Interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gPlatformRecordProtocolGuid, nullptr, &Interface)) ||
      Interface == nullptr) {
    return;
  }
  auto* Protocol = static_cast<PLATFORM_RECORD_PROTOCOL*>(Interface);
  VOID* Record = nullptr;
  if (EFI_ERROR(Protocol->GetPlatformRecord(Protocol, 0, &Record)) || Record == nullptr) {
    return;
  }
  NvsWrite32(NVS_PLATFORM_RECORD_BYTE,
             static_cast<const UINT8*>(Record)[PLATFORM_RECORD_BYTE_OFFSET]);
}

// Steps 12 to 14.
VOID ProgramProductAndFeatureBytes(VOID) {
  UINT8 ProductByte = ReadSecondBlockByte(kProductEcByteOffset);
  if (EcReadByte(kEcProductByte) != ProductByte) {
    EcWriteByte(kEcProductByte, ProductByte);
  }
  EcWriteByte(kEcFeatureA, ReadSecondBlockByte(kProductFeatureAOffset));
  EcWriteByte(kEcFeatureB, ReadSecondBlockByte(kProductFeatureBOffset));
  if (!HasFeatureByteData()) {
    return;
  }
  UINT64 Mask = ReadFeatureByteMask();
  INT32 CodeA = FeatureCodeForEcEA(Mask);
  INT32 CodeB = FeatureCodeForEcEB(Mask);
  if (CodeA != FEATURE_CODE_NONE) {
    EcWriteByte(kEcFeatureA, (UINT8)CodeA);
  }
  if (CodeB != FEATURE_CODE_NONE) {
    EcWriteByte(kEcFeatureB, (UINT8)CodeB);
  }
}

// Step 15: EC 0xAA bit 1 says at most 4096 MB; it is written only when it changes, and never
// from a failed read.
VOID ProgramMemorySize(VOID) {
  BOOLEAN Above4G = GetInstalledMemoryMb() > 4096;
  UINT8 Flags = 0;
  BOOLEAN FlagsRead = !EFI_ERROR(EcReadByteEx(kEcMemoryFlags, &Flags));
  BOOLEAN Small = (Flags & 0x02) != 0;
  if (FlagsRead && Above4G == Small) {
    EcWriteByte(kEcMemoryFlags, WithBit(Flags, 0x02, !Above4G));
  }
  NvsWrite8(NVS_MEMORY_ABOVE_4G, Above4G ? 1 : 0);
}

// Steps 16 and 17.
VOID ProgramStrapPair(VOID) {
  UINT8 Pair = 0;
  if (IsBoardStrapBit1EqualBit2()) {
    Pair = 0x08;
  } else if (IsBoardStrapBit1NotBit2()) {
    Pair = 0x10;
  } else if (IsBoardStrapBit2NotBit1()) {
    Pair = 0x20;
  }
  EcModifyByte(kEcStrapPair, 0x38, Pair);
  if (!IsBoardStrapBit1EqualBit2()) {
    IoWrite8(kChipsetIndexPort, 0x12);
    IoWrite8(kChipsetDataPort, 0x07);
    IoWrite8(kChipsetIndexPort, 0x92);
    IoWrite8(kChipsetDataPort, 0x07);
  }
}

}  // namespace

EFI_STATUS TriggerReadyToBootSwSmi(VOID*, VOID*) {
  IoWrite8(kSwSmiPort, kReadyToBootSwSmi);
  return EFI_SUCCESS;
}

EFI_STATUS ProgramPlatformOnReadyToBoot(VOID*, VOID*) {
  NvsWrite8(NVS_BOARD_SUBSYSTEM_BYTE, (UINT8)(GetBoardSubsystemId() >> 16));
  SyncRtcTimeToEc();
  ProgramStrapBits();
  ProgramSetupChoices();
  NvsWrite8(NVS_PLATFORM_READY, 1);
  NvsWrite8(NVS_RESERVED_ZERO, 0);
  EcWriteByte(kEcLocalization, ReadLocalizationNumber());
  ReadPlatformRecordByte();
  EcWriteByte(kEcChipsetCode, (UINT8)((PciConfigRead32(kChipsetRegister) >> 8) & 7));
  ProgramProductAndFeatureBytes();
  ProgramMemorySize();
  ProgramStrapPair();
  return EFI_SUCCESS;
}
