// The machine's identity written into the SMBIOS structures: one constant table of writes, in
// the order they are made, walked by one loop. Values that need more than a product-data field
// come from small value operations over the state of the current run; the two values that one
// row leaves for later rows (the EC release, the battery record) are members of that state, and
// compile-time checks below hold the table to the order they need.
#include "smbios/smbios_population.h"

#include "core/driver_services.h"
#include "core/firmware_id_strings.h"
#include "hw/battery.h"
#include "hw/board_straps.h"
#include "legacy/legacy_id_area.h"
#include "lib/memory.h"
#include "lib/print.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "productdata/feature_byte.h"
#include "productdata/product_data.h"
#include "smbios/ec_version.h"
#include "smbios/smbios_editor.h"
#include "smbios/smbios_layout.h"

namespace {

// ReadProductDataField is given no buffer size, so a field that a row names has to fit in these
// 256 bytes, with a zero byte left over when it is used as text.
constexpr UINTN FIELD_BUFFER_SIZE = 256;
constexpr UINTN OEM_TEXT_SIZE = 2048;
constexpr UINTN OEM_PIECE_LENGTH = 64;
// Eight pieces of 64 characters give room for 512 characters in the OEM strings. Text beyond that
// is not written, although OemText itself can hold more.
constexpr UINT8 OEM_PIECES_MAXIMUM = 8;
constexpr UINTN BATTERY_BUFFER_SIZE = 1024;
// 32 characters and the zero byte. The other form in SelectOemIdString has the same size, so it
// can overwrite this one in place.
constexpr CHAR8 OEM_ID_STRING_QOR[33] = "7E51_8142QD G=N L=CON B=QV S=QOR";
constexpr CHAR16 BATTERY_VARIABLE[] = u"VarBatInfo";
constexpr UINT32 BATTERY_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// Everything one run of UpdateSmbiosTables works with, cleared at its start.
struct POPULATION_STATE {
  SMBIOS_ACCESS_PROTOCOL* Smbios;
  // Scratch space shared by ReadField and the OEM string operations. Each use clears it, so a
  // pointer into it is good only until the next operation that uses it.
  UINT8 Field[FIELD_BUFFER_SIZE];
  // Holds the current byte or word value, low byte first. The next ByteValue or WordValue call
  // overwrites it, which is why the EC release has members of its own.
  UINT8 Value[2];
  // The EC release, read by the EC release rows and formatted by the baseboard version row
  // after them.
  UINT8 EcMajor;
  UINT8 EcMinor;
  CHAR8 BoardVersion[20];
  UINT8 Uuid[16];
  CHAR8 OemId[33];
  CHAR8 BoardId[5];
  CHAR8 OemText[OEM_TEXT_SIZE];
  CHAR8 Piece[OEM_PIECE_LENGTH + 1];
  // The battery record, brought up to date before the first battery row (RowAfterBatteryUpdate)
  // and read by every battery row.
  UINT8 Record[BATTERY_BUFFER_SIZE];
  // Room for the 39 characters NarrowBatteryText copies at most, and its zero byte.
  CHAR8 BatteryText[40];
};

POPULATION_STATE gState;
EFI_EVENT gSmbiosEvent;
VOID* gSmbiosRegistration;

// Returns the address of the value in the form the row's Mode expects: zero-terminated text, one
// byte, two bytes or 16 bytes. The address mostly points into State, so it must be used before the
// next operation runs.
typedef const VOID* (*ROW_VALUE)(POPULATION_STATE* State);
typedef BOOLEAN (*ROW_CONDITION)(VOID);

enum ROW_FLAGS : UINT8 {
  RowWritesPieces = 1,       // the value is the OEM text, written in 64-character pieces
  // This flag is acted on before the row's Condition is tested, so the record is refreshed even if
  // that row is then skipped.
  RowAfterBatteryUpdate = 2  // the battery record is brought up to date before this row
};

// One write into a structure. Target is a field offset, except in type 11 rows, where it is a
// string number. FieldId counts only when Value is null, so rows with a value operation leave it
// 0.
struct POPULATION_ROW {
  UINT8 Type;
  UINT8 Target;
  UINT8 Mode;
  ROW_CONDITION Condition;  // null: always
  ROW_VALUE Value;          // null: the text of product-data field FieldId
  ProductDataFieldId FieldId;
  UINT8 Flags;
};

// Views the raw record bytes as the battery structure. Before UpdateBatteryRecord has run in the
// current run they are all zero.
const BATTERY_INFO_RECORD* Battery(POPULATION_STATE* S) {
  return reinterpret_cast<const BATTERY_INFO_RECORD*>(S->Record);
}

const UINT8* ReadField(POPULATION_STATE* S, ProductDataFieldId Id) {
  // Clearing the whole buffer first removes the previous field and leaves zero bytes behind a
  // shorter one, so the result can be read as terminated text.
  SetMemory(S->Field, 0, sizeof(S->Field));
  ReadProductDataField(Id, S->Field);
  return S->Field;
}

const VOID* ByteValue(POPULATION_STATE* S, UINT8 Value) {
  S->Value[0] = Value;
  return S->Value;
}

// SMBIOS words are little-endian, so the bytes are placed explicitly: 11400 is 0x2C88 and is
// stored as 88 2C.
const VOID* WordValue(POPULATION_STATE* S, UINT16 Value) {
  S->Value[0] = static_cast<UINT8>(Value);
  S->Value[1] = static_cast<UINT8>(Value >> 8);
  return S->Value;
}

// Appends Text behind the zero-terminated text in Buffer (of Size bytes), cutting it to fit.
VOID AppendText(CHAR8* Buffer, UINTN Size, const CHAR8* Text) {
  UINTN End = AsciiStrLen(Buffer);
  // A null Text appends nothing, which VersionOemString relies on when there is no version string.
  // The test on End + 1 keeps one byte for the terminator: a 256-byte buffer takes at most 255
  // characters.
  for (; Text != nullptr && *Text != 0 && End + 1 < Size; Text++) {
    Buffer[End++] = *Text;
  }
  Buffer[End] = 0;
}

// Reads the product-data text behind the zero-terminated text in OemText, a buffer that holds
// every text the OEM text is made of at its longest.
VOID AppendProductDataText(CHAR8* OemText, const PRODUCT_DATA_TEXT& Text) {
  // The text is read over the current terminator, and nothing here writes a new one. It is the
  // clearing at the start of OemText that leaves a zero byte behind it.
  ReadProductDataString(Text.Offset, reinterpret_cast<UINT8*>(OemText + AsciiStrLen(OemText)),
                        Text.Maximum);
}
// AppendProductDataText does not check the remaining room, so this check does it at compile time.
// The literal stands for the fixed parts OemText appends plus the zero byte; a new part there must
// be added here too.
static_assert(OEM_TEXT_SIZE > sizeof("FBYTE#;BUILDID#;") + PRODUCT_DATA_FEATURE_BYTE_TEXT.Maximum +
                                  PRODUCT_DATA_BUILD_ID.Maximum,
              "the OEM text holds its pieces at their longest");

// A table row can name a condition but not negate one, hence this wrapper. It and
// HasFeatureByteData split the type 11 rows into two alternatives, which matters because both
// alternatives write string 4.
BOOLEAN NoFeatureByteData(VOID) {
  return !HasFeatureByteData();
}

const VOID* ManufacturerText(POPULATION_STATE*) {
  return "QV";
}
const VOID* BiosMajorRelease(POPULATION_STATE* S) {
  return ByteValue(S, FIRMWARE_MAJOR_RELEASE);
}
const VOID* BiosMinorRelease(POPULATION_STATE* S) {
  return ByteValue(S, FIRMWARE_MINOR_RELEASE);
}

// The release is kept in the state as well as returned, because the shared value bytes are
// overwritten by the very next row while BoardVersionText still needs it.
const VOID* EcMajorRelease(POPULATION_STATE* S) {
  S->EcMajor = GetEcVersionMajor();
  return ByteValue(S, S->EcMajor);
}

const VOID* EcMinorRelease(POPULATION_STATE* S) {
  S->EcMinor = GetEcVersionMinor();
  return ByteValue(S, S->EcMinor);
}

// The major part is printed in decimal and the minor part in hexadecimal, each with at least two
// digits: major 1 and minor 0x1A give "01.1A". The longest result, "255.FF", fits easily. Without
// the two EC rows before it this would print zeros.
const VOID* BoardVersionText(POPULATION_STATE* S) {
  PrintToBuffer(S->BoardVersion, sizeof(S->BoardVersion), "%02d.%02X", S->EcMajor, S->EcMinor);
  return S->BoardVersion;
}

// 9 is binary 1001, so in byte 4 of the characteristics it stands for bits 32 and 35, with the
// other six bits of the byte zero.
const VOID* CharacteristicsByte4(POPULATION_STATE* S) {
  return ByteValue(S, 9);
}

// Only the low three bits come from product data; 0x30 is fixed, which is bits 52 and 53 of the
// characteristics. A field reading "0D" gives 0x0D & 7 = 5 and so the byte 0x35.
const VOID* CharacteristicsByte6(POPULATION_STATE* S) {
  UINT8 Bits = HexTextToByte(
      reinterpret_cast<const CHAR8*>(ReadField(S, PRODUCT_DATA_FIRMWARE_FEATURE_BITS)));
  return ByteValue(S, static_cast<UINT8>(0x30 | (Bits & 7)));
}

const VOID* CharacteristicsByte7(POPULATION_STATE* S) {
  ReadField(S, PRODUCT_DATA_FIRMWARE_CHARACTERISTICS);
  // The query works on the same buffer the field was just read into, so the read must come first.
  // What is converted below is whatever text the buffer holds after the query; if the query leaves
  // it alone, that is the product-data value.
  QueryFeatureByte(FEATURE_QUERY_FIRMWARE_CHARACTERISTICS, S->Field);
  return ByteValue(S, HexTextToByte(reinterpret_cast<const CHAR8*>(S->Field)));
}

// The UUID field's 32 hexadecimal digits back into 16 bytes, in stored byte order.
const VOID* UuidBytes(POPULATION_STATE* S) {
  ReadField(S, PRODUCT_DATA_UUID);
  for (UINTN Index = 0; Index < sizeof(S->Uuid); Index++) {
    // The digits stand next to each other without separators, so each pair is copied out and
    // terminated before it is converted: "1A2B" becomes 0x1A, then 0x2B. No bytes are swapped for
    // the UUID's multi-byte parts.
    CHAR8 Pair[3] = {static_cast<CHAR8>(S->Field[2 * Index]),
                     static_cast<CHAR8>(S->Field[2 * Index + 1]), 0};
    S->Uuid[Index] = HexTextToByte(Pair);
  }
  return S->Uuid;
}

const VOID* OemIdText(POPULATION_STATE* S) {
  // The default goes in first because SelectOemIdString writes only when board strap bit 3 is set.
  // In the other order the default would always win.
  CopyMemory(S->OemId, OEM_ID_STRING_QOR, sizeof(S->OemId));
  SelectOemIdString(S->OemId);
  return S->OemId;
}

// The upper 16 bits of the subsystem identifier as text: 0x12345678 gives "1234". With its zero
// byte that fills the five bytes of BoardId exactly.
const VOID* BoardIdText(POPULATION_STATE* S) {
  FormatBoardIdText(S->BoardId);
  return S->BoardId;
}

const VOID* EnclosureOemByte0(POPULATION_STATE* S) {
  return ByteValue(
      S,
      HexTextToByte(reinterpret_cast<const CHAR8*>(ReadField(S, PRODUCT_DATA_ENCLOSURE_OEM_BYTE))));
}

// The character code of the field's one hexadecimal character, not its digit value.
const VOID* EnclosureOemByte1(POPULATION_STATE* S) {
  // For the digits 0 to 9 the result equals the digit's own low three bits, since '5' is 0x35 and
  // gives 5. For letters it differs: 'A' is 0x41 and gives 1, where the digit value 10 would give
  // 2. An empty field gives 0.
  return ByteValue(S, static_cast<UINT8>(ReadField(S, PRODUCT_DATA_ENCLOSURE_OEM_BITS)[0] & 7));
}

const VOID* VersionOemString(POPULATION_STATE* S) {
  // Reads the version back from the SMBIOS table rather than from product data, so this row has to
  // stay behind the one that writes the system version. The result is null when there is no such
  // string, and the text is then just "CNB1 ".
  const CHAR8* Version = static_cast<const CHAR8*>(
      GetSmbiosFieldPointer(S->Smbios, SMBIOS_TYPE_SYSTEM_INFORMATION, SMBIOS_SYSTEM_VERSION, 1));
  CHAR8* Text = reinterpret_cast<CHAR8*>(S->Field);
  SetMemory(S->Field, 0, sizeof(S->Field));
  AppendText(Text, sizeof(S->Field), "CNB1 ");
  AppendText(Text, sizeof(S->Field), Version);
  // Version points into the copy this call frees, so the release must come after the text has been
  // appended.
  ReleaseSmbiosFieldPointer();
  return Text;
}

const VOID* LocalizationOemString(POPULATION_STATE* S) {
  // The code is built in a local array because Field is needed for the finished text below.
  UINT8 Code[LOCALIZATION_CODE_LENGTH + 1];
  SetMemory(Code, 0, sizeof(Code));
  ReadProductDataField(PRODUCT_DATA_LOCALIZATION_CODE, Code);
  // Ends the text even if the read filled the last byte of the array.
  Code[LOCALIZATION_CODE_LENGTH] = 0;
  const UINT8* Sku = static_cast<const UINT8*>(GetSmbiosFieldPointer(
      S->Smbios, SMBIOS_TYPE_SYSTEM_INFORMATION, SMBIOS_SYSTEM_SKU_NUMBER, 1));
  if (Sku != nullptr) {
    // The product-data code is the default, and the SKU number in the table gets the chance to
    // replace it. The SKU row comes earlier in the table, so this sees the value written in this
    // run. Without a SKU string the default stays.
    SelectSkuLocalizationCode(Sku, AsciiStrLen(reinterpret_cast<const CHAR8*>(Sku)), Code);
  }
  ReleaseSmbiosFieldPointer();
  CHAR8* Text = reinterpret_cast<CHAR8*>(S->Field);
  SetMemory(S->Field, 0, sizeof(S->Field));
  AppendText(Text, sizeof(S->Field), "LOC#");
  AppendText(Text, sizeof(S->Field), reinterpret_cast<const CHAR8*>(Code));
  return Text;
}

const VOID* AbsOemString(POPULATION_STATE*) {
  return "ABS 70/71 79 7A 7B 7C";
}

const VOID* OemText(POPULATION_STATE* S) {
  // Builds "FBYTE#<feature bytes>;BUILDID#<build id>;". The clearing is needed for more than the
  // first append: the product-data reads depend on the zero bytes that follow them.
  SetMemory(S->OemText, 0, sizeof(S->OemText));
  AppendText(S->OemText, sizeof(S->OemText), "FBYTE#");
  AppendProductDataText(S->OemText, PRODUCT_DATA_FEATURE_BYTE_TEXT);
  AppendText(S->OemText, sizeof(S->OemText), ";BUILDID#");
  AppendProductDataText(S->OemText, PRODUCT_DATA_BUILD_ID);
  AppendText(S->OemText, sizeof(S->OemText), ";");
  return S->OemText;
}

const VOID* BatteryVoltage(POPULATION_STATE* S) {
  return WordValue(S, Battery(S)->DesignVoltage);
}
const VOID* BatterySerial(POPULATION_STATE* S) {
  return WordValue(S, Battery(S)->SerialNumber);
}
const VOID* BatteryDate(POPULATION_STATE* S) {
  return WordValue(S, Battery(S)->ManufactureDate);
}

// The record keeps its texts as 16-bit characters while SMBIOS strings are 8-bit. All battery
// texts share one buffer, so a narrowed text lasts only until the next one.
const VOID* Narrowed(POPULATION_STATE* S, const VOID* Text) {
  NarrowBatteryText(Text, S->BatteryText);
  return S->BatteryText;
}
const VOID* BatteryManufacturer(POPULATION_STATE* S) {
  return Narrowed(S, Battery(S)->ManufacturerName);
}
const VOID* BatteryDeviceName(POPULATION_STATE* S) {
  return Narrowed(S, Battery(S)->DeviceName);
}
const VOID* BatteryChemistryText(POPULATION_STATE* S) {
  return Narrowed(S, Battery(S)->DeviceChemistry);
}
const VOID* BatteryVersionText(POPULATION_STATE* S) {
  return Narrowed(S, Battery(S)->SpecificationText);
}
const VOID* NoString(POPULATION_STATE*) {
  return "";
}
// 2 is the SMBIOS code for an unknown chemistry. The battery's own chemistry text goes into the
// separate SBDS chemistry string instead.
const VOID* ChemistryUnknown(POPULATION_STATE* S) {
  return ByteValue(S, 2);
}

// The capacity is stored in units of 10 mWh: 4500 mAh at 11400 mV gives 51300000 / 1000 / 10 =
// 5130. CapacityMultiplier supplies the factor 10 that turns it back into 51300 mWh, so the two
// must be changed together.
const VOID* BatteryCapacity(POPULATION_STATE* S) {
  return WordValue(S, BatteryDesignCapacity(Battery(S)->DesignCapacity, Battery(S)->DesignVoltage));
}
const VOID* CapacityMultiplier(POPULATION_STATE* S) {
  return ByteValue(S, 10);
}
// The first three OEM-specific bytes depend on the same strap bit and so change as a set: 12, 7,
// 10 when it is set and 14, 9, 11 when it is not. The fourth byte is zero in both cases.
const VOID* BatteryOemByte0(POPULATION_STATE* S) {
  return ByteValue(S, IsBoardStrapBit4Set() ? 12 : 14);
}
const VOID* BatteryOemByte1(POPULATION_STATE* S) {
  return ByteValue(S, IsBoardStrapBit4Set() ? 7 : 9);
}
const VOID* BatteryOemByte2(POPULATION_STATE* S) {
  return ByteValue(S, IsBoardStrapBit4Set() ? 10 : 11);
}
const VOID* ZeroByte(POPULATION_STATE* S) {
  return ByteValue(S, 0);
}

constexpr UINT8 kString = SmbiosUpdateString;
constexpr UINT8 kByte = SmbiosUpdateByte;
constexpr UINT8 kWord = SmbiosUpdateWord;
constexpr UINT8 k16Bytes = SmbiosUpdate16Bytes;
constexpr UINT8 kOem = SmbiosUpdateOemString;

// OEM string numbers of type 11 that the rows write.
constexpr UINT8 kOemLocalizationString = 2;
constexpr UINT8 kOemAbsString = 3;
constexpr UINT8 kOemVersionString = 4;
// The same number as kOemVersionString. The rows using the two have opposite conditions, so they
// do not overwrite each other's string.
constexpr UINT8 kOemTextFirstString = 4;  // and as many after it as the text needs

constexpr UINT8 kFirmware = SMBIOS_TYPE_FIRMWARE_INFORMATION;
constexpr UINT8 kSystem = SMBIOS_TYPE_SYSTEM_INFORMATION;
constexpr UINT8 kBaseboard = SMBIOS_TYPE_BASEBOARD_INFORMATION;
constexpr UINT8 kEnclosure = SMBIOS_TYPE_SYSTEM_ENCLOSURE;
constexpr UINT8 kOemStrings = SMBIOS_TYPE_OEM_STRINGS;
constexpr UINT8 kBattery = SMBIOS_TYPE_PORTABLE_BATTERY;
constexpr UINT8 kCharacteristics = SMBIOS_FIRMWARE_CHARACTERISTICS;

// clang-format off
constexpr POPULATION_ROW kRows[] = {
    // Type      Target                                     Mode      Condition            Value                  Field                                 Flags
    {kSystem,    SMBIOS_SYSTEM_MANUFACTURER,                kString,  IsBoardStrapBit4Set, ManufacturerText,      0,                                    0},
    {kBaseboard, SMBIOS_BASEBOARD_MANUFACTURER,             kString,  IsBoardStrapBit4Set, ManufacturerText,      0,                                    0},
    {kEnclosure, SMBIOS_ENCLOSURE_MANUFACTURER,             kString,  IsBoardStrapBit4Set, ManufacturerText,      0,                                    0},
    {kFirmware,  SMBIOS_FIRMWARE_MAJOR_RELEASE,             kByte,    nullptr,             BiosMajorRelease,      0,                                    0},
    {kFirmware,  SMBIOS_FIRMWARE_MINOR_RELEASE,             kByte,    nullptr,             BiosMinorRelease,      0,                                    0},
    {kFirmware,  SMBIOS_FIRMWARE_EC_MAJOR_RELEASE,          kByte,    nullptr,             EcMajorRelease,        0,                                    0},
    {kFirmware,  SMBIOS_FIRMWARE_EC_MINOR_RELEASE,          kByte,    nullptr,             EcMinorRelease,        0,                                    0},
    {kBaseboard, SMBIOS_BASEBOARD_VERSION,                  kString,  nullptr,             BoardVersionText,      0,                                    0},
    {kFirmware,  kCharacteristics + 4,                      kByte,    nullptr,             CharacteristicsByte4,  0,                                    0},
    {kFirmware,  kCharacteristics + 6,                      kByte,    nullptr,             CharacteristicsByte6,  0,                                    0},
    {kFirmware,  kCharacteristics + 7,                      kByte,    nullptr,             CharacteristicsByte7,  0,                                    0},
    {kSystem,    SMBIOS_SYSTEM_SERIAL_NUMBER,               kString,  nullptr,             nullptr,               PRODUCT_DATA_SERIAL_NUMBER,           0},
    {kSystem,    SMBIOS_SYSTEM_PRODUCT_NAME,                kString,  nullptr,             nullptr,               PRODUCT_DATA_PRODUCT_NAME,            0},
    {kSystem,    SMBIOS_SYSTEM_UUID,                        k16Bytes, nullptr,             UuidBytes,             0,                                    0},
    {kSystem,    SMBIOS_SYSTEM_SKU_NUMBER,                  kString,  nullptr,             nullptr,               PRODUCT_DATA_SKU_NUMBER,              0},
    {kSystem,    SMBIOS_SYSTEM_VERSION,                     kString,  NoFeatureByteData,   nullptr,               PRODUCT_DATA_VERSION_TEXT,            0},
    {kSystem,    SMBIOS_SYSTEM_FAMILY,                      kString,  nullptr,             OemIdText,             0,                                    0},
    {kBaseboard, SMBIOS_BASEBOARD_PRODUCT,                  kString,  nullptr,             BoardIdText,           0,                                    0},
    {kBaseboard, SMBIOS_BASEBOARD_SERIAL_NUMBER,            kString,  nullptr,             nullptr,               PRODUCT_DATA_BASEBOARD_SERIAL_NUMBER, 0},
    {kEnclosure, SMBIOS_ENCLOSURE_ASSET_TAG,                kString,  nullptr,             nullptr,               PRODUCT_DATA_ASSET_TAG,               0},
    {kEnclosure, SMBIOS_ENCLOSURE_OEM_DEFINED,              kByte,    nullptr,             EnclosureOemByte0,     0,                                    0},
    {kEnclosure, SMBIOS_ENCLOSURE_OEM_DEFINED + 1,          kByte,    nullptr,             EnclosureOemByte1,     0,                                    0},
    {kOemStrings, kOemVersionString,                        kOem,     NoFeatureByteData,   VersionOemString,      0,                                    0},
    {kOemStrings, kOemLocalizationString,                   kOem,     NoFeatureByteData,   LocalizationOemString, 0,                                    0},
    {kOemStrings, kOemAbsString,                            kOem,     NoFeatureByteData,   AbsOemString,          0,                                    0},
    {kOemStrings, kOemTextFirstString,                      kOem,     HasFeatureByteData,  OemText,               0,                                    RowWritesPieces},
    {kBattery,   SMBIOS_BATTERY_DESIGN_VOLTAGE,             kWord,    nullptr,             BatteryVoltage,        0,                                    RowAfterBatteryUpdate},
    {kBattery,   SMBIOS_BATTERY_SBDS_SERIAL_NUMBER,         kWord,    nullptr,             BatterySerial,         0,                                    0},
    {kBattery,   SMBIOS_BATTERY_SBDS_MANUFACTURE_DATE,      kWord,    nullptr,             BatteryDate,           0,                                    0},
    {kBattery,   SMBIOS_BATTERY_MANUFACTURER,               kString,  nullptr,             BatteryManufacturer,   0,                                    0},
    {kBattery,   SMBIOS_BATTERY_MANUFACTURE_DATE,           kString,  nullptr,             NoString,              0,                                    0},
    {kBattery,   SMBIOS_BATTERY_SERIAL_NUMBER,              kString,  nullptr,             NoString,              0,                                    0},
    {kBattery,   SMBIOS_BATTERY_DEVICE_NAME,                kString,  nullptr,             BatteryDeviceName,     0,                                    0},
    {kBattery,   SMBIOS_BATTERY_DEVICE_CHEMISTRY,           kByte,    nullptr,             ChemistryUnknown,      0,                                    0},
    {kBattery,   SMBIOS_BATTERY_SBDS_DEVICE_CHEMISTRY,      kString,  nullptr,             BatteryChemistryText,  0,                                    0},
    {kBattery,   SMBIOS_BATTERY_SBDS_VERSION,               kString,  nullptr,             BatteryVersionText,    0,                                    0},
    {kBattery,   SMBIOS_BATTERY_DESIGN_CAPACITY,            kWord,    nullptr,             BatteryCapacity,       0,                                    0},
    {kBattery,   SMBIOS_BATTERY_DESIGN_CAPACITY_MULTIPLIER, kByte,    nullptr,             CapacityMultiplier,    0,                                    0},
    {kBattery,   SMBIOS_BATTERY_OEM_SPECIFIC,               kByte,    nullptr,             BatteryOemByte0,       0,                                    0},
    {kBattery,   SMBIOS_BATTERY_OEM_SPECIFIC + 1,           kByte,    nullptr,             BatteryOemByte1,       0,                                    0},
    {kBattery,   SMBIOS_BATTERY_OEM_SPECIFIC + 2,           kByte,    nullptr,             BatteryOemByte2,       0,                                    0},
    {kBattery,   SMBIOS_BATTERY_OEM_SPECIFIC + 3,           kByte,    nullptr,             ZeroByte,              0,                                    0},
};
// clang-format on
constexpr UINTN kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// The position of the first row with that value operation, type or flag; kRowCount for none.
constexpr UINTN RowWithValue(ROW_VALUE Value) {
  // Runs at compile time for the checks below. A missing row yields kRowCount, which is larger
  // than every real position, so an order check cannot pass by accident when an earlier row is
  // removed.
  UINTN Index = 0;
  while (Index < kRowCount && kRows[Index].Value != Value) {
    Index++;
  }
  return Index;
}
constexpr UINTN FirstRowOfType(UINT8 Type) {
  UINTN Index = 0;
  while (Index < kRowCount && kRows[Index].Type != Type) {
    Index++;
  }
  return Index;
}
constexpr UINTN FirstRowWithFlag(UINT8 Flag) {
  UINTN Index = 0;
  while (Index < kRowCount && (kRows[Index].Flags & Flag) == 0) {
    Index++;
  }
  return Index;
}
// The last test is needed because a missing version row would be at kRowCount, and both order
// tests would then hold without it.
static_assert(RowWithValue(EcMajorRelease) < RowWithValue(BoardVersionText) &&
                  RowWithValue(EcMinorRelease) < RowWithValue(BoardVersionText) &&
                  RowWithValue(BoardVersionText) < kRowCount,
              "the baseboard version is formatted from the EC release the rows before it read");
// If there were neither battery rows nor a flagged row, both positions would be kRowCount and the
// equality would hold, so the second test rules that out.
static_assert(FirstRowWithFlag(RowAfterBatteryUpdate) == FirstRowOfType(kBattery) &&
                  FirstRowOfType(kBattery) < kRowCount,
              "the battery record is brought up to date before the first battery row reads it");
// Counts table rows, so adding or removing one means changing this number. The writes in a run
// differ from it: conditions skip rows, and the OEM text row can write up to eight strings.
static_assert(kRowCount == 42, "42 writes");

// The stored record when it belongs to the present battery; otherwise a record built from the
// battery, stored again (or the variable deleted when there is no battery).
VOID UpdateBatteryRecord(POPULATION_STATE* S) {
  SetMemory(S->Record, 0, sizeof(S->Record));
  // GetVariable takes this as the room available. A stored variable larger than the record makes
  // it fail, and the record is then rebuilt like a missing one.
  UINTN Size = sizeof(BATTERY_INFO_RECORD);
  EFI_STATUS Status = gRT->GetVariable(const_cast<CHAR16*>(BATTERY_VARIABLE), &gOemVariableGuid,
                                       nullptr, &Size, S->Record);
  if (!EFI_ERROR(Status)) {
    // Starts at 0, so if the battery gives no serial number and this stays untouched, a stored
    // record with a nonzero serial counts as belonging to another battery.
    UINT16 Serial = 0;
    GetBatterySerialNumber(&Serial);
    if (Serial != Battery(S)->SerialNumber) {
      // Sends a record of a different battery down the same path as a missing variable.
      Status = EFI_NOT_FOUND;
    }
  }
  if (!EFI_ERROR(Status)) {
    // With an unchanged battery nothing is written, which spares the non-volatile storage a write
    // on each boot.
    return;
  }
  BuildBatteryInfoRecord(S->Record);
  UINT8 Present = 0;
  GetBatteryPresence(0, &Present);
  // A data size of 0 makes SetVariable delete the variable, so no record of a removed battery
  // stays behind. The result is not checked: the battery rows read the record in memory, whether
  // or not it could be stored.
  gRT->SetVariable(const_cast<CHAR16*>(BATTERY_VARIABLE), &gOemVariableGuid,
                   BATTERY_VARIABLE_ATTRIBUTES, Present ? sizeof(BATTERY_INFO_RECORD) : 0,
                   S->Record);
}

// OEM strings 4 to 11 from 64-character pieces of the text, as many as the text needs.
VOID WriteOemTextPieces(POPULATION_STATE* S, const POPULATION_ROW& Row, const CHAR8* Text) {
  UINTN Length = AsciiStrLen(Text);
  for (UINT8 Piece = 0; Piece < OEM_PIECES_MAXIMUM; Piece++) {
    UINTN Start = Piece * OEM_PIECE_LENGTH;
    // Removes the previous piece, so a shorter last piece has no old characters behind it, and
    // byte 64 stays zero to end a full one.
    SetMemory(S->Piece, 0, sizeof(S->Piece));
    UINTN Count = Length > Start ? Length - Start : 0;
    CopyMemory(S->Piece, Text + Start, Count < OEM_PIECE_LENGTH ? Count : OEM_PIECE_LENGTH);
    // The piece number moves the string number: a text of 150 characters goes into strings 4, 5
    // and 6 with 64, 64 and 22 characters.
    UpdateSmbiosStructure(S->Smbios, Row.Type, static_cast<UINT8>(Row.Target + Piece), S->Piece,
                          Row.Mode);
    // Count is what was left before this piece, so 64 or less means this piece was the last. A
    // text of exactly 128 characters therefore ends after two pieces without an empty third, while
    // an empty text still writes one empty string.
    if (Count <= OEM_PIECE_LENGTH) {
      return;
    }
  }
}

// An event notification function returns nothing, so this wrapper drops the status of the update.
VOID EFIAPI UpdateSmbiosTablesNotify(EFI_EVENT Event, VOID* Context) {
  UpdateSmbiosTables(Event, Context);
}

}  // namespace

EFI_STATUS UpdateSmbiosTables(EFI_EVENT Event, VOID*) {
  VOID* Interface = nullptr;
  // Fails while the SMBIOS protocol is not installed yet. Returning here leaves the event open, so
  // the notification can run the update later.
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, &Interface);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  POPULATION_STATE* S = &gState;
  // Nothing from an earlier run may survive, such as an EC release or a battery record. The
  // protocol pointer is part of the state and so is set only after this.
  SetMemory(S, 0, sizeof(*S));
  S->Smbios = static_cast<SMBIOS_ACCESS_PROTOCOL*>(Interface);
  for (const POPULATION_ROW& Row : kRows) {
    if ((Row.Flags & RowAfterBatteryUpdate) != 0) {
      UpdateBatteryRecord(S);
    }
    if (Row.Condition != nullptr && !Row.Condition()) {
      continue;
    }
    // The value must be computed row by row, immediately before its write: the operations share
    // buffers, and some read back strings that earlier rows have just written.
    const VOID* Value = Row.Value != nullptr ? Row.Value(S) : ReadField(S, Row.FieldId);
    if ((Row.Flags & RowWritesPieces) != 0) {
      WriteOemTextPieces(S, Row, static_cast<const CHAR8*>(Value));
    } else {
      // The status is ignored, so a write that fails, for instance because the structure is
      // absent, does not keep the later rows from being written.
      UpdateSmbiosStructure(S->Smbios, Row.Type, Row.Target, Value, Row.Mode);
    }
  }
  ReleaseSmbiosFieldPointer();
  // Closing the event after a full pass stops later notifications from repeating the update. A
  // direct call without an event has nothing to close.
  return Event != nullptr ? gBS->CloseEvent(Event) : EFI_SUCCESS;
}

EFI_STATUS RegisterSmbiosUpdate(VOID*, VOID*) {
  EFI_EVENT LockEvent = nullptr;
  VOID* LockRegistration = nullptr;
  RegisterProtocolCallback(&gEfiLegacyRegionProtocolGuid, LockLegacyRegionOnInstallNotify, nullptr,
                           &LockEvent, &LockRegistration);
  // Set to null beforehand, so that if the registration fails without creating an event, the
  // direct call below gets null and does not try to close anything.
  gSmbiosEvent = nullptr;
  EFI_STATUS Status = RegisterProtocolCallback(&gEfiSmbiosProtocolGuid, UpdateSmbiosTablesNotify,
                                               nullptr, &gSmbiosEvent, &gSmbiosRegistration);
  // Covers a protocol that was installed before the registration. If it is not there yet, this
  // call returns early and the notification does the work. Its status is dropped on purpose of the
  // return value below, which reports only whether the callback was registered.
  UpdateSmbiosTables(gSmbiosEvent, nullptr);
  return Status;
}
