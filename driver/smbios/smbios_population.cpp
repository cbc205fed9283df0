// The machine's identity written into the SMBIOS structures: one constant table of writes, in
// the order they are made, walked by one loop. Values that need more than a product-data field
// come from small value operations over the state of the current run.
#include "smbios/smbios_population.h"

#include "core/driver_services.h"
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

namespace {

constexpr UINTN FIELD_BUFFER_SIZE = 256;
constexpr UINTN OEM_TEXT_SIZE = 2048;
constexpr UINTN OEM_PIECE_LENGTH = 64;
constexpr UINT8 OEM_PIECES_MAXIMUM = 8;
constexpr UINTN BATTERY_BUFFER_SIZE = 1024;
constexpr CHAR8 OEM_ID_STRING_QOR[33] = "7E51_8142QD G=N L=CON B=QV S=QOR";
constexpr CHAR16 BATTERY_VARIABLE[] = u"VarBatInfo";
// Field 5: the localization code that older product data falls back on.
constexpr ProductDataFieldId LOCALIZATION_FIELD = 5;
constexpr UINT32 BATTERY_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// Everything one run of UpdateSmbiosTables works with, cleared at its start.
struct POPULATION_STATE {
  SMBIOS_ACCESS_PROTOCOL* Smbios;
  UINT8 Field[FIELD_BUFFER_SIZE];
  UINT8 Value[2];
  UINT8 EcMajor;
  UINT8 EcMinor;
  CHAR8 BoardVersion[20];
  UINT8 Uuid[16];
  CHAR8 OemId[33];
  CHAR8 BoardId[5];
  CHAR8 OemText[OEM_TEXT_SIZE];
  CHAR8 Piece[OEM_PIECE_LENGTH + 1];
  UINT8 Record[BATTERY_BUFFER_SIZE];
  CHAR8 BatteryText[40];
};

POPULATION_STATE gState;
EFI_EVENT gSmbiosEvent;
VOID* gSmbiosRegistration;

typedef const VOID* (*ROW_VALUE)(POPULATION_STATE* State);
typedef BOOLEAN (*ROW_CONDITION)(VOID);

enum ROW_FLAGS : UINT8 {
  RowWritesPieces = 1,       // the value is the OEM text, written in 64-character pieces
  RowAfterBatteryUpdate = 2  // the battery record is brought up to date before this row
};

struct POPULATION_ROW {
  UINT8 Type;
  UINT8 Target;
  UINT8 Mode;
  ROW_CONDITION Condition;  // null: always
  ROW_VALUE Value;          // null: the text of product-data field FieldId
  ProductDataFieldId FieldId;
  UINT8 Flags;
};

const BATTERY_INFO_RECORD* Battery(POPULATION_STATE* S) {
  return reinterpret_cast<const BATTERY_INFO_RECORD*>(S->Record);
}

const UINT8* ReadField(POPULATION_STATE* S, ProductDataFieldId Id) {
  SetMemory(S->Field, 0, sizeof(S->Field));
  ReadProductDataField(Id, S->Field);
  return S->Field;
}

const VOID* ByteValue(POPULATION_STATE* S, UINT8 Value) {
  S->Value[0] = Value;
  return S->Value;
}

const VOID* WordValue(POPULATION_STATE* S, UINT16 Value) {
  S->Value[0] = static_cast<UINT8>(Value);
  S->Value[1] = static_cast<UINT8>(Value >> 8);
  return S->Value;
}

// Appends Text behind the zero-terminated text in Buffer (of Size bytes), cutting it to fit.
VOID AppendText(CHAR8* Buffer, UINTN Size, const CHAR8* Text) {
  UINTN End = AsciiStrLen(Buffer);
  for (; Text != nullptr && *Text != 0 && End + 1 < Size; Text++) {
    Buffer[End++] = *Text;
  }
  Buffer[End] = 0;
}

BOOLEAN NoFeatureByteData(VOID) {
  return !HasFeatureByteData();
}

const VOID* ManufacturerText(POPULATION_STATE*) {
  return "QV";
}
const VOID* BiosMajorRelease(POPULATION_STATE* S) {
  return ByteValue(S, HexTextToByte("F"));
}
const VOID* BiosMinorRelease(POPULATION_STATE* S) {
  return ByteValue(S, HexTextToByte("46"));
}

const VOID* EcMajorRelease(POPULATION_STATE* S) {
  S->EcMajor = GetEcVersionMajor();
  return ByteValue(S, S->EcMajor);
}

const VOID* EcMinorRelease(POPULATION_STATE* S) {
  S->EcMinor = GetEcVersionMinor();
  return ByteValue(S, S->EcMinor);
}

const VOID* BoardVersionText(POPULATION_STATE* S) {
  PrintToBuffer(S->BoardVersion, sizeof(S->BoardVersion), "%02d.%02X", S->EcMajor, S->EcMinor);
  return S->BoardVersion;
}

const VOID* CharacteristicsByte4(POPULATION_STATE* S) {
  return ByteValue(S, 9);
}

const VOID* CharacteristicsByte6(POPULATION_STATE* S) {
  UINT8 Bits = HexTextToByte(reinterpret_cast<const CHAR8*>(ReadField(S, 19)));
  return ByteValue(S, static_cast<UINT8>(0x30 | (Bits & 7)));
}

const VOID* CharacteristicsByte7(POPULATION_STATE* S) {
  ReadField(S, FEATURE_QUERY_FIRMWARE_CHARACTERISTICS);
  QueryFeatureByte(FEATURE_QUERY_FIRMWARE_CHARACTERISTICS, S->Field);
  return ByteValue(S, HexTextToByte(reinterpret_cast<const CHAR8*>(S->Field)));
}

// Field 3 holds the UUID as 32 hexadecimal digits in stored byte order.
const VOID* UuidBytes(POPULATION_STATE* S) {
  ReadField(S, 3);
  for (UINTN Index = 0; Index < sizeof(S->Uuid); Index++) {
    CHAR8 Pair[3] = {static_cast<CHAR8>(S->Field[2 * Index]),
                     static_cast<CHAR8>(S->Field[2 * Index + 1]), 0};
    S->Uuid[Index] = HexTextToByte(Pair);
  }
  return S->Uuid;
}

const VOID* OemIdText(POPULATION_STATE* S) {
  CopyMemory(S->OemId, OEM_ID_STRING_QOR, sizeof(S->OemId));
  SelectOemIdString(S->OemId);
  return S->OemId;
}

const VOID* BoardIdText(POPULATION_STATE* S) {
  FormatBoardIdText(S->BoardId);
  return S->BoardId;
}

const VOID* EnclosureOemByte0(POPULATION_STATE* S) {
  return ByteValue(S, HexTextToByte(reinterpret_cast<const CHAR8*>(ReadField(S, 20))));
}

// The character code of field 21's one hexadecimal character, not its digit value.
const VOID* EnclosureOemByte1(POPULATION_STATE* S) {
  return ByteValue(S, static_cast<UINT8>(ReadField(S, 21)[0] & 7));
}

const VOID* VersionOemString(POPULATION_STATE* S) {
  const CHAR8* Version = static_cast<const CHAR8*>(GetSmbiosFieldPointer(S->Smbios, 1, 0x06, 1));
  CHAR8* Text = reinterpret_cast<CHAR8*>(S->Field);
  SetMemory(S->Field, 0, sizeof(S->Field));
  AppendText(Text, sizeof(S->Field), "CNB1 ");
  AppendText(Text, sizeof(S->Field), Version);
  ReleaseSmbiosFieldPointer();
  return Text;
}

const VOID* LocalizationOemString(POPULATION_STATE* S) {
  UINT8 Code[LOCALIZATION_CODE_LENGTH + 1];
  SetMemory(Code, 0, sizeof(Code));
  ReadProductDataField(LOCALIZATION_FIELD, Code);
  Code[LOCALIZATION_CODE_LENGTH] = 0;
  const UINT8* Sku = static_cast<const UINT8*>(GetSmbiosFieldPointer(S->Smbios, 1, 0x19, 1));
  if (Sku != nullptr) {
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
  SetMemory(S->OemText, 0, sizeof(S->OemText));
  AppendText(S->OemText, sizeof(S->OemText), "FBYTE#");
  ReadProductDataString(0x038, reinterpret_cast<UINT8*>(S->OemText + AsciiStrLen(S->OemText)), 200);
  AppendText(S->OemText, sizeof(S->OemText), ";BUILDID#");
  ReadProductDataString(0x023, reinterpret_cast<UINT8*>(S->OemText + AsciiStrLen(S->OemText)), 21);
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
const VOID* ChemistryUnknown(POPULATION_STATE* S) {
  return ByteValue(S, 2);
}

const VOID* BatteryCapacity(POPULATION_STATE* S) {
  return WordValue(S, BatteryDesignCapacity(Battery(S)->DesignCapacity, Battery(S)->DesignVoltage));
}
const VOID* CapacityMultiplier(POPULATION_STATE* S) {
  return ByteValue(S, 10);
}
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

// clang-format off
constexpr POPULATION_ROW kRows[] = {
    // Type Target Mode     Condition            Value                 Field Flags
    {1,  0x04, kString,  IsBoardStrapBit4Set, ManufacturerText,      0,  0},  // 1
    {2,  0x04, kString,  IsBoardStrapBit4Set, ManufacturerText,      0,  0},
    {3,  0x04, kString,  IsBoardStrapBit4Set, ManufacturerText,      0,  0},
    {0,  0x14, kByte,    nullptr,             BiosMajorRelease,      0,  0},
    {0,  0x15, kByte,    nullptr,             BiosMinorRelease,      0,  0},  // 5
    {0,  0x16, kByte,    nullptr,             EcMajorRelease,        0,  0},
    {0,  0x17, kByte,    nullptr,             EcMinorRelease,        0,  0},
    {2,  0x06, kString,  nullptr,             BoardVersionText,      0,  0},
    {0,  0x0E, kByte,    nullptr,             CharacteristicsByte4,  0,  0},
    {0,  0x10, kByte,    nullptr,             CharacteristicsByte6,  0,  0},  // 10
    {0,  0x11, kByte,    nullptr,             CharacteristicsByte7,  0,  0},
    {1,  0x07, kString,  nullptr,             nullptr,               0,  0},
    {1,  0x05, kString,  nullptr,             nullptr,               1,  0},
    {1,  0x08, k16Bytes, nullptr,             UuidBytes,             0,  0},
    {1,  0x19, kString,  nullptr,             nullptr,               4,  0},  // 15
    {1,  0x06, kString,  NoFeatureByteData,   nullptr,               7,  0},
    {1,  0x1A, kString,  nullptr,             OemIdText,             0,  0},
    {2,  0x05, kString,  nullptr,             BoardIdText,           0,  0},
    {2,  0x07, kString,  nullptr,             nullptr,               33, 0},
    {3,  0x08, kString,  nullptr,             nullptr,               32, 0},  // 20
    {3,  0x0D, kByte,    nullptr,             EnclosureOemByte0,     0,  0},
    {3,  0x0E, kByte,    nullptr,             EnclosureOemByte1,     0,  0},
    {11, 4,    kOem,     NoFeatureByteData,   VersionOemString,      0,  0},
    {11, 2,    kOem,     NoFeatureByteData,   LocalizationOemString, 0,  0},
    {11, 3,    kOem,     NoFeatureByteData,   AbsOemString,          0,  0},  // 25
    {11, 4,    kOem,     HasFeatureByteData,  OemText,               0,  RowWritesPieces},
    {22, 0x0C, kWord,    nullptr,             BatteryVoltage,        0,  RowAfterBatteryUpdate},
    {22, 0x10, kWord,    nullptr,             BatterySerial,         0,  0},
    {22, 0x12, kWord,    nullptr,             BatteryDate,           0,  0},
    {22, 0x05, kString,  nullptr,             BatteryManufacturer,   0,  0},  // 30
    {22, 0x06, kString,  nullptr,             NoString,              0,  0},
    {22, 0x07, kString,  nullptr,             NoString,              0,  0},
    {22, 0x08, kString,  nullptr,             BatteryDeviceName,     0,  0},
    {22, 0x09, kByte,    nullptr,             ChemistryUnknown,      0,  0},
    {22, 0x14, kString,  nullptr,             BatteryChemistryText,  0,  0},  // 35
    {22, 0x0E, kString,  nullptr,             BatteryVersionText,    0,  0},
    {22, 0x0A, kWord,    nullptr,             BatteryCapacity,       0,  0},
    {22, 0x15, kByte,    nullptr,             CapacityMultiplier,    0,  0},
    {22, 0x16, kByte,    nullptr,             BatteryOemByte0,       0,  0},
    {22, 0x17, kByte,    nullptr,             BatteryOemByte1,       0,  0},  // 40
    {22, 0x18, kByte,    nullptr,             BatteryOemByte2,       0,  0},
    {22, 0x19, kByte,    nullptr,             ZeroByte,              0,  0},
};
// clang-format on
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 42, "42 writes");

// The stored record when it belongs to the present battery; otherwise a record built from the
// battery, stored again (or the variable deleted when there is no battery).
VOID UpdateBatteryRecord(POPULATION_STATE* S) {
  SetMemory(S->Record, 0, sizeof(S->Record));
  UINTN Size = sizeof(BATTERY_INFO_RECORD);
  EFI_STATUS Status = gRT->GetVariable(const_cast<CHAR16*>(BATTERY_VARIABLE), &gOemVariableGuid,
                                       nullptr, &Size, S->Record);
  if (!EFI_ERROR(Status)) {
    UINT16 Serial = 0;
    GetBatterySerialNumber(&Serial);
    if (Serial != Battery(S)->SerialNumber) {
      Status = EFI_NOT_FOUND;
    }
  }
  if (!EFI_ERROR(Status)) {
    return;
  }
  BuildBatteryInfoRecord(S->Record);
  UINT8 Present = 0;
  GetBatteryPresence(0, &Present);
  gRT->SetVariable(const_cast<CHAR16*>(BATTERY_VARIABLE), &gOemVariableGuid,
                   BATTERY_VARIABLE_ATTRIBUTES, Present ? sizeof(BATTERY_INFO_RECORD) : 0,
                   S->Record);
}

// OEM strings 4 to 11 from 64-character pieces of the text, as many as the text needs.
VOID WriteOemTextPieces(POPULATION_STATE* S, const POPULATION_ROW& Row, const CHAR8* Text) {
  UINTN Length = AsciiStrLen(Text);
  for (UINT8 Piece = 0; Piece < OEM_PIECES_MAXIMUM; Piece++) {
    UINTN Start = Piece * OEM_PIECE_LENGTH;
    SetMemory(S->Piece, 0, sizeof(S->Piece));
    UINTN Count = Length > Start ? Length - Start : 0;
    CopyMemory(S->Piece, Text + Start, Count < OEM_PIECE_LENGTH ? Count : OEM_PIECE_LENGTH);
    UpdateSmbiosStructure(S->Smbios, Row.Type, static_cast<UINT8>(Row.Target + Piece), S->Piece,
                          Row.Mode);
    if (Count <= OEM_PIECE_LENGTH) {
      return;
    }
  }
}

VOID EFIAPI UpdateSmbiosTablesNotify(EFI_EVENT Event, VOID* Context) {
  UpdateSmbiosTables(Event, Context);
}

}  // namespace

EFI_STATUS UpdateSmbiosTables(EFI_EVENT Event, VOID*) {
  VOID* Interface = nullptr;
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, &Interface);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  POPULATION_STATE* S = &gState;
  SetMemory(S, 0, sizeof(*S));
  S->Smbios = static_cast<SMBIOS_ACCESS_PROTOCOL*>(Interface);
  for (const POPULATION_ROW& Row : kRows) {
    if ((Row.Flags & RowAfterBatteryUpdate) != 0) {
      UpdateBatteryRecord(S);
    }
    if (Row.Condition != nullptr && !Row.Condition()) {
      continue;
    }
    const VOID* Value = Row.Value != nullptr ? Row.Value(S) : ReadField(S, Row.FieldId);
    if ((Row.Flags & RowWritesPieces) != 0) {
      WriteOemTextPieces(S, Row, static_cast<const CHAR8*>(Value));
    } else {
      UpdateSmbiosStructure(S->Smbios, Row.Type, Row.Target, Value, Row.Mode);
    }
  }
  ReleaseSmbiosFieldPointer();
  return Event != nullptr ? gBS->CloseEvent(Event) : EFI_SUCCESS;
}

EFI_STATUS RegisterSmbiosUpdate(VOID*, VOID*) {
  EFI_EVENT LockEvent = nullptr;
  VOID* LockRegistration = nullptr;
  RegisterProtocolCallback(&gEfiLegacyRegionProtocolGuid, LockLegacyRegionOnInstallNotify, nullptr,
                           &LockEvent, &LockRegistration);
  gSmbiosEvent = nullptr;
  EFI_STATUS Status = RegisterProtocolCallback(&gEfiSmbiosProtocolGuid, UpdateSmbiosTablesNotify,
                                               nullptr, &gSmbiosEvent, &gSmbiosRegistration);
  UpdateSmbiosTables(gSmbiosEvent, nullptr);
  return Status;
}
