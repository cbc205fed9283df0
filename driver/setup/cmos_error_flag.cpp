// A CMOS failure seen by an earlier phase: published as "CMOSErrorFlag", and answered by putting
// the language, the boot-menu time-out and the setup engine's state back to their defaults.
#include "lib/hob.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "productdata/feature_byte.h"
#include "setup/setup_hooks.h"

namespace {

constexpr CHAR16 kCmosErrorFlagName[] = u"CMOSErrorFlag";
constexpr UINT32 kCmosErrorHobPresent = 0x1;
constexpr UINT32 kDefaultsAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kSetupEngineStateSize = 65;

struct LANGUAGE_DEFAULTS {
  const CHAR8* Lang;  // always 3 letters and the terminator
  const CHAR8* PlatformLang;
  UINTN PlatformLangSize;  // terminator included
};

constexpr LANGUAGE_DEFAULTS kChineseDefaults = {"zho", "zh-chs", 7};
constexpr LANGUAGE_DEFAULTS kEnglishDefaults = {"eng", "en-US", 6};

// The flag word as stored earlier in this boot; 0 when it is missing or cannot be read in full.
UINT32 ReadCmosErrorFlag() {
  UINT32 Flag = 0;
  UINTN Size = sizeof(Flag);
  if (EFI_ERROR(
          gRT->GetVariable(kCmosErrorFlagName, &gEfiGlobalVariableGuid, nullptr, &Size, &Flag))) {
    return 0;
  }
  return Flag;
}

BOOLEAN IsCmosErrorHobPresent() {
  VOID* HobList = LookupConfigurationTable(gST, &gEfiHobListGuid);
  const VOID* ListEnd = GetHobListEnd(HobList);
  if (ListEnd == nullptr) {
    return false;
  }
  VOID* Data = nullptr;
  EFI_STATUS Status = LocateGuidExtensionHob(&HobList, ListEnd, &gCmosErrorHobGuid, &Data, nullptr);
  return !EFI_ERROR(Status) && Data != nullptr;
}

VOID WriteDefaultVariable(const CHAR16* Name, const EFI_GUID* Guid, UINTN Size, const VOID* Data) {
  gRT->SetVariable(Name, Guid, kDefaultsAttributes, Size, Data);
}

}  // namespace

EFI_STATUS SetCmosErrorFlag(VOID*, VOID*) {
  UINT32 Flag = ReadCmosErrorFlag();
  if (IsCmosErrorHobPresent()) {
    Flag |= kCmosErrorHobPresent;
  }
  return gRT->SetVariable(kCmosErrorFlagName, &gEfiGlobalVariableGuid,
                          EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(Flag), &Flag);
}

EFI_STATUS ApplyCmosErrorDefaults(VOID*, VOID*) {
  const LANGUAGE_DEFAULTS& Language = IsLocalizationCodeAB2() ? kChineseDefaults : kEnglishDefaults;
  if (ReadCmosErrorFlag() == 0) {
    return EFI_SUCCESS;
  }
  WriteDefaultVariable(u"Lang", &gEfiGlobalVariableGuid, 4, Language.Lang);
  WriteDefaultVariable(u"PlatformLang", &gEfiGlobalVariableGuid, Language.PlatformLangSize,
                       Language.PlatformLang);
  UINT16 Timeout = 0;
  WriteDefaultVariable(u"Timeout", &gEfiGlobalVariableGuid, sizeof(Timeout), &Timeout);
  UINT8 EngineState[kSetupEngineStateSize];
  SetMemory(EngineState, 0, sizeof(EngineState));
  EngineState[kSetupEngineStateSize - 1] = 1;
  WriteDefaultVariable(u"OXEKQRSetup", &gSetupEngineStateGuid, sizeof(EngineState), EngineState);
  return EFI_SUCCESS;
}
