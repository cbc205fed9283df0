// UpdateSystemConfigVariables: announces the feature in "QVC_SUPPORT", publishes the measured
// hardware identity in "MSysCfg", and, from its comparison with the stored "SysCfg" and the
// CMOS marker, clears either the flag bytes of "OptVar" or the marker.
#include "boottasks/ready_to_boot_hooks.h"
#include "boottasks/system_config.h"
#include "hw/cmos.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

constexpr UINT32 kAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kOptVarSize = 6;
constexpr UINTN kOptVarMarkerOffset = 2;
constexpr UINT8 kCmosMarkerLow = 0x79;  // 0x79 to 0x7C, least significant first
constexpr UINT8 kSystemStringNumber = 4;
constexpr UINT8 kBatteryStringNumber = 4;

struct SYSTEM_CONFIG_STATE {
  UINT8 OptVar[kOptVarSize];
  UINTN OptVarSize;
  SYSTEM_CONFIG_RECORD Measured;
  SYSTEM_CONFIG_RECORD Stored;  // all zero until "SysCfg" is first read
};

SYSTEM_CONFIG_STATE gSystemConfig;

// The string, cut to the field's room so that the field always ends with a zero byte.
VOID CopySmbiosString(UINT8 Type, UINT8 Number, CHAR8* Field) {
  VOID* Copy = nullptr;
  UINTN Available = 0;
  const UINT8* String = GetSmbiosStringByNumber(Type, Number, &Copy, &Available);
  if (String == nullptr) {
    return;
  }
  for (UINTN Index = 0; Index + 1 < SYSTEM_CONFIG_STRING_SIZE && Index < Available; Index++) {
    if (String[Index] == 0) {
      break;
    }
    Field[Index] = (CHAR8)String[Index];
  }
  gBS->FreePool(Copy);
}

// Texts compared up to their terminator or the end of the field, whichever comes first: the
// stored record comes from a variable and its fields need not be terminated.
BOOLEAN SameFieldText(const CHAR8* First, const CHAR8* Second) {
  for (UINTN Index = 0; Index < SYSTEM_CONFIG_STRING_SIZE; Index++) {
    if (First[Index] != Second[Index]) {
      return false;
    }
    if (First[Index] == 0) {
      return true;
    }
  }
  return true;
}

UINT32 OptVarMarker(VOID) {
  const UINT8* Bytes = gSystemConfig.OptVar + kOptVarMarkerOffset;
  return (UINT32)Bytes[0] | ((UINT32)Bytes[1] << 8) | ((UINT32)Bytes[2] << 16) |
         ((UINT32)Bytes[3] << 24);
}

VOID ReadOptVar(VOID) {
  SetMemory(gSystemConfig.OptVar, 0, kOptVarSize);
  gSystemConfig.OptVarSize = kOptVarSize;
  if (EFI_ERROR(gRT->GetVariable(u"OptVar", &gOptVarGuid, nullptr, &gSystemConfig.OptVarSize,
                                 gSystemConfig.OptVar))) {
    SetMemory(gSystemConfig.OptVar, 0, kOptVarSize);
    gSystemConfig.OptVarSize = kOptVarSize;
    gRT->SetVariable(u"OptVar", &gOptVarGuid, kAttributes, kOptVarSize, gSystemConfig.OptVar);
  }
}

}  // namespace

BOOLEAN CheckCmosMarker(VOID) {
  UINT32 Marker = 0;
  for (UINT8 Index = kCmosMarkerLow + 3; Index >= kCmosMarkerLow; Index--) {
    Marker = (Marker << 8) | CmosRead(Index);
  }
  if (Marker != 0 && Marker == OptVarMarker()) {
    return true;
  }
  for (UINT8 Index = kCmosMarkerLow + 3; Index >= kCmosMarkerLow; Index--) {
    CmosWrite(Index, 0);
  }
  return false;
}

EFI_STATUS UpdateSystemConfigVariables(VOID*, VOID*) {
  gRT->SetVariable(u"QVC_SUPPORT", &gQvcSupportGuid, kAttributes, sizeof(EFI_GUID),
                   &gQvcSupportGuid);
  ReadOptVar();
  SYSTEM_CONFIG_RECORD& Measured = gSystemConfig.Measured;
  SetMemory(&Measured, 0, sizeof(Measured));
  ReadDiskSerialField(&Measured);
  CopySmbiosString(1, kSystemStringNumber, Measured.SystemString);
  CopySmbiosString(22, kBatteryStringNumber, Measured.BatteryString);
  gRT->SetVariable(u"MSysCfg", &gSysCfgGuid, kAttributes, sizeof(Measured), &Measured);
  UINTN StoredSize = sizeof(gSystemConfig.Stored);
  gRT->GetVariable(u"SysCfg", &gSysCfgGuid, nullptr, &StoredSize, &gSystemConfig.Stored);

  const SYSTEM_CONFIG_RECORD& Stored = gSystemConfig.Stored;
  BOOLEAN SameDisk =
      CompareMemory(Measured.DiskSerial, Stored.DiskSerial, SYSTEM_CONFIG_SERIAL_SIZE) == 0;
  BOOLEAN SameBattery =
      CompareMemory(Measured.BatteryString, Stored.BatteryString, SYSTEM_CONFIG_STRING_SIZE) == 0;
  BOOLEAN SameSystem = SameFieldText(Measured.SystemString, Stored.SystemString);
  if ((SameDisk || SameBattery || SameSystem) && !CheckCmosMarker()) {
    return EFI_SUCCESS;
  }
  gSystemConfig.OptVar[0] = 0;
  gSystemConfig.OptVar[1] = 0;
  return gRT->SetVariable(u"OptVar", &gOptVarGuid, kAttributes, gSystemConfig.OptVarSize,
                          gSystemConfig.OptVar);
}
