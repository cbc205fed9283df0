// "StdDefaults" is a packed list of NVAR records: "NVAR", a 16-bit record size, five bytes not
// read here, the variable's ASCII name with its terminator at offset 11, then the data. Three
// records are picked out by name and their data published as volatile default variables.
//
// The store is untrusted: every read stays inside it. The walk ends at a record whose size is
// shorter than its header or carries it past the end of the store, and a record is picked only
// when its name ends inside it and it holds the data that its default needs.
#include "setup/standard_defaults.h"

#include "core/driver_services.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "setup/setup_variable.h"

namespace {

constexpr UINT32 kDefaultAttributes = 0x6;  // boot-service and run-time access, volatile
constexpr UINTN kNameOffset = 11;
constexpr UINTN kTimeoutDefaultSize = 2;

struct NVAR_PICK {
  const CHAR8* Name;
  UINTN NameSize;  // with the terminator
};

constexpr NVAR_PICK kSetupPick = {"Setup", sizeof("Setup")};
constexpr NVAR_PICK kPlatformLangPick = {"PlatformLang", sizeof("PlatformLang")};
constexpr NVAR_PICK kTimeoutPick = {"Timeout", sizeof("Timeout")};

// Where one default's data lies in the store.
struct NVAR_DATA {
  const UINT8* Data;
  UINTN Size;
};

BOOLEAN IsNvarSignature(const UINT8* At) {
  return At[0] == 'N' && At[1] == 'V' && At[2] == 'A' && At[3] == 'R';
}

// The record's data when the record carries the wanted name.
BOOLEAN MatchRecord(const UINT8* Record, UINTN RecordSize, const NVAR_PICK& Pick,
                    NVAR_DATA* Found) {
  UINTN DataOffset = kNameOffset + Pick.NameSize;
  if (RecordSize < DataOffset || CompareMemory(Record + kNameOffset, Pick.Name, Pick.NameSize)) {
    return false;
  }
  Found->Data = Record + DataOffset;
  Found->Size = RecordSize - DataOffset;
  return true;
}

// The length of the zero-terminated text at the start of the data, terminator included; 0 when
// the data holds no terminator.
UINTN TerminatedTextSize(const NVAR_DATA& Data) {
  for (UINTN Index = 0; Index < Data.Size; Index++) {
    if (Data.Data[Index] == 0) {
      return Index + 1;
    }
  }
  return 0;
}

struct NVAR_DEFAULTS {
  NVAR_DATA Setup;
  NVAR_DATA PlatformLang;
  NVAR_DATA Timeout;
};

// A later record of a name replaces an earlier one, provided it holds what its default needs.
VOID PickRecord(const UINT8* Record, UINTN RecordSize, NVAR_DEFAULTS* Defaults) {
  NVAR_DATA Found;
  if (MatchRecord(Record, RecordSize, kSetupPick, &Found) && Found.Size >= SETUP_VARIABLE_SIZE) {
    Defaults->Setup = Found;
  } else if (MatchRecord(Record, RecordSize, kPlatformLangPick, &Found) &&
             TerminatedTextSize(Found) != 0) {
    Defaults->PlatformLang = Found;
  } else if (MatchRecord(Record, RecordSize, kTimeoutPick, &Found) &&
             Found.Size >= kTimeoutDefaultSize) {
    Defaults->Timeout = Found;
  }
}

VOID WalkNvarStore(const UINT8* Store, UINTN StoreSize, NVAR_DEFAULTS* Defaults) {
  UINTN Offset = 0;
  while (StoreSize - Offset >= kNameOffset && IsNvarSignature(Store + Offset)) {
    const UINT8* Record = Store + Offset;
    UINTN RecordSize = (UINTN)(Record[4] | (Record[5] << 8));
    if (RecordSize <= kNameOffset || RecordSize > StoreSize - Offset) {
      return;
    }
    PickRecord(Record, RecordSize, Defaults);
    Offset += RecordSize;
  }
}

VOID PublishDefault(const CHAR16* Name, const UINT8* Data, UINTN Size) {
  gRT->SetVariable(Name, &gEfiGlobalVariableGuid, kDefaultAttributes, Size, Data);
}

}  // namespace

VOID PublishStandardDefaults(VOID) {
  UINT8* Store = nullptr;
  UINTN StoreSize = 0;
  EFI_STATUS Status =
      GetVariableAlloc(u"StdDefaults", &gStdDefaultsGuid, nullptr, &StoreSize, (VOID**)&Store);
  if (!EFI_ERROR(Status) && Store != nullptr && StoreSize >= 4 && IsNvarSignature(Store)) {
    NVAR_DEFAULTS Defaults = {};
    WalkNvarStore(Store, StoreSize, &Defaults);
    if (Defaults.Setup.Data != nullptr) {
      PublishDefault(u"SetupDefault", Defaults.Setup.Data, SETUP_VARIABLE_SIZE);
    }
    if (Defaults.PlatformLang.Data != nullptr) {
      PublishDefault(u"PlatformLangDefault", Defaults.PlatformLang.Data,
                     TerminatedTextSize(Defaults.PlatformLang));
    }
    if (Defaults.Timeout.Data != nullptr) {
      PublishDefault(u"TimeOutDefault", Defaults.Timeout.Data, kTimeoutDefaultSize);
    }
  }
  if (Store != nullptr) {
    gBS->FreePool(Store);
  }
}
