// The last two ready-to-boot hooks: software SMI 0xE2, then the board variant, setup choices,
// localization, product data and feature codes and the memory size handed to the EC, a few
// NVS fields, and one interrupt route set in the chipset on two board variants.
#include "boottasks/feature_mask_codes.h"
#include "boottasks/module_detection.h"
#include "boottasks/nvs_fields.h"
#include "boottasks/ready_to_boot_hooks.h"
#include "hw/board_straps.h"
#include "hw/ec.h"
#include "hw/pci.h"
#include "hw/port_io.h"
#include "hw/rtc_sync.h"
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
// The chipset's PCI interrupt routing registers: an index port selects an entry, the data port
// sets the interrupt line it is routed to. Indexes below 0x80 are the entries used in PIC mode,
// the same index with bit 7 set the entry used in IO-APIC mode.
constexpr UINT16 kInterruptRouteIndexPort = 0xC00;
constexpr UINT16 kInterruptRouteDataPort = 0xC01;
constexpr UINT8 kInterruptRouteApicEntry = 0x80;
// The entry set on the two board variants whose strap bits 2 and 1 differ, and the line it is
// routed to in either mode.
constexpr UINT8 kBoardVariantRouteEntry = 0x12;
constexpr UINT8 kBoardVariantApicRouteEntry = kInterruptRouteApicEntry | kBoardVariantRouteEntry;
constexpr UINT8 kBoardVariantRouteLine = 0x07;

// EC RAM bytes, and their bits that the EC firmware reads.
constexpr UINT8 kEcBoardVariant = 0x43;
constexpr UINT8 kEcVariantStrap3 = 0x01;
constexpr UINT8 kEcVariantSetupOption89 = 0x08;
constexpr UINT8 kEcVariantStrap0 = 0x10;
constexpr UINT8 kEcStrap4 = 0x45;
constexpr UINT8 kEcStrap4Bit = 0x01;
constexpr UINT8 kEcStrap4Sticky = 0x67;  // set, never cleared
constexpr UINT8 kEcStrap4StickyBit = 0x02;
constexpr UINT8 kEcStrapPair = 0xA7;  // exactly one of its three bits
constexpr UINT8 kEcStrapPairMask = 0x38;
constexpr UINT8 kEcStrapPairEqual = 0x08;
constexpr UINT8 kEcStrapPairBit1Only = 0x10;
constexpr UINT8 kEcStrapPairBit2Only = 0x20;
constexpr UINT8 kEcMemoryFlags = 0xAA;
constexpr UINT8 kEcMemoryAtMost4G = 0x02;
constexpr UINT8 kEcChipsetCode = 0xBB;  // bits 8 to 10 of kChipsetRegister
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
constexpr UINT32 kChipsetCodeShift = 8;
constexpr UINT32 kChipsetCodeMask = 0x07;
constexpr UINT64 kMemoryBoundaryMb = 4096;
constexpr UINT32 kSubsystemByteShift = 16;  // the low byte of the subsystem ID's device half

constexpr UINTN kSkuLength = 14;
constexpr UINTN kSkuLastMarker = 10;  // a '#' after this leaves no room for a code after it
constexpr UINTN kCodeLength = 3;

UINT8 WithBit(UINT8 Value, UINT8 Bit, BOOLEAN Set) {
  return Set ? static_cast<UINT8>(Value | Bit) : static_cast<UINT8>(Value & ~Bit);
}

// One bit of an EC byte set or cleared; a byte that cannot be read is not written.
VOID EcSetBit(UINT8 Offset, UINT8 Bit, BOOLEAN Set) {
  EcModifyByte(Offset, Set ? 0 : Bit, Set ? Bit : 0);
}

// The board straps handed to the EC: strap 0 into EC 0x43 bit 4 (and, when set, the strap-0
// command), strap 3 into bit 0, strap 4 into EC 0x45 bit 0 and, once set, EC 0x67 bit 1. EC 0x43
// is written back only when its read succeeded, so a failed read clears none of its other bits.
VOID ProgramStrapBits(VOID) {
  UINT8 Variant = 0;
  BOOLEAN VariantRead = !EFI_ERROR(EcReadByteEx(kEcBoardVariant, &Variant));
  BOOLEAN Strap0 = !IsBoardStrapBit0Clear();
  Variant = WithBit(Variant, kEcVariantStrap0, Strap0);
  if (Strap0) {
    EcIssueCommand(kEcStrap0Command);
  }
  if (IsBoardStrapBit4Set()) {
    EcSetBit(kEcStrap4Sticky, kEcStrap4StickyBit, true);
  }
  if (VariantRead) {
    EcWriteByte(kEcBoardVariant, WithBit(Variant, kEcVariantStrap3, IsBoardStrapBit3Set()));
  }
  EcSetBit(kEcStrap4, kEcStrap4Bit, IsBoardStrapBit4Set());
}

// The two setup choices the EC and the ACPI code act on: option 89 into EC 0x43 bit 3 and the
// NVS area, option 40 into the NVS area. Only a "Setup" read that holds byte 89 is used; without
// one, the EC bit and both NVS fields keep what they had.
VOID ProgramSetupChoices(VOID) {
  UINT8 Setup[SETUP_VARIABLE_SIZE];
  UINTN Size = 0;
  if (EFI_ERROR(ReadSetupVariable(Setup, &Size, kSetupOption89 + 1))) {
    return;
  }
  BOOLEAN Option89 = Setup[kSetupOption89] != 0;
  EcSetBit(kEcBoardVariant, kEcVariantSetupOption89, Option89);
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

// The localization the EC is told: the code after the SKU's '#', or the localization field when
// the '#' comes too late to leave room for a code or not at all; an empty SKU is no localization.
UINT8 ReadLocalizationNumber(VOID) {
  UINT8 Sku[kSkuLength + 1];
  UINT8 Field5[kCodeLength + 1];
  SetMemory(Sku, 0, sizeof(Sku));
  SetMemory(Field5, 0, sizeof(Field5));
  ReadProductDataField(PRODUCT_DATA_SKU_NUMBER, Sku);
  ReadProductDataField(PRODUCT_DATA_LOCALIZATION_CODE, Field5);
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

// The product byte and the two feature bytes the EC keeps from the product data: the product
// byte written only when the EC holds another, the feature bytes always, then replaced by the
// feature mask's codes where newer product data gives one.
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
    EcWriteByte(kEcFeatureA, static_cast<UINT8>(CodeA));
  }
  if (CodeB != FEATURE_CODE_NONE) {
    EcWriteByte(kEcFeatureB, static_cast<UINT8>(CodeB));
  }
}

// EC 0xAA bit 1 says at most 4096 MB; it is written only when it changes, and never from a failed
// read.
VOID ProgramMemorySize(VOID) {
  BOOLEAN Above4G = GetInstalledMemoryMb() > kMemoryBoundaryMb;
  UINT8 Flags = 0;
  BOOLEAN FlagsRead = !EFI_ERROR(EcReadByteEx(kEcMemoryFlags, &Flags));
  BOOLEAN Small = (Flags & kEcMemoryAtMost4G) != 0;
  if (FlagsRead && Above4G == Small) {
    EcWriteByte(kEcMemoryFlags, WithBit(Flags, kEcMemoryAtMost4G, !Above4G));
  }
  NvsWrite8(NVS_MEMORY_ABOVE_4G, Above4G ? 1 : 0);
}

// Strap bits 2 and 1 as one of three EC 0xA7 bits (equal, only bit 1, only bit 2). The two
// variants whose bits differ route one interrupt differently: its PIC and its IO-APIC entry are
// set, in that order.
VOID ProgramStrapPair(VOID) {
  UINT8 Pair = 0;
  if (IsBoardStrapBit1EqualBit2()) {
    Pair = kEcStrapPairEqual;
  } else if (IsBoardStrapBit1NotBit2()) {
    Pair = kEcStrapPairBit1Only;
  } else if (IsBoardStrapBit2NotBit1()) {
    Pair = kEcStrapPairBit2Only;
  }
  EcModifyByte(kEcStrapPair, kEcStrapPairMask, Pair);
  if (!IsBoardStrapBit1EqualBit2()) {
    IoWrite8(kInterruptRouteIndexPort, kBoardVariantRouteEntry);
    IoWrite8(kInterruptRouteDataPort, kBoardVariantRouteLine);
    IoWrite8(kInterruptRouteIndexPort, kBoardVariantApicRouteEntry);
    IoWrite8(kInterruptRouteDataPort, kBoardVariantRouteLine);
  }
}

}  // namespace

EFI_STATUS TriggerReadyToBootSwSmi(VOID*, VOID*) {
  IoWrite8(kSwSmiPort, kReadyToBootSwSmi);
  return EFI_SUCCESS;
}

EFI_STATUS ProgramPlatformOnReadyToBoot(VOID*, VOID*) {
  NvsWrite8(NVS_BOARD_SUBSYSTEM_BYTE,
            static_cast<UINT8>(GetBoardSubsystemId() >> kSubsystemByteShift));
  SyncRtcTimeToEc();
  ProgramStrapBits();
  ProgramSetupChoices();
  NvsWrite8(NVS_PLATFORM_READY, 1);
  NvsWrite8(NVS_RESERVED_ZERO, 0);
  EcWriteByte(kEcLocalization, ReadLocalizationNumber());
  ReadPlatformRecordByte();
  EcWriteByte(kEcChipsetCode,
              static_cast<UINT8>((PciConfigRead32(kChipsetRegister) >> kChipsetCodeShift) &
                                 kChipsetCodeMask));
  ProgramProductAndFeatureBytes();
  ProgramMemorySize();
  ProgramStrapPair();
  return EFI_SUCCESS;
}
