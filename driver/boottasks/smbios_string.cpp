// GetSmbiosStringByNumber: the n-th string of the first structure of a type, or one of three
// formatted-area fields by selector. The walk stays inside the copy of the structure.
#include "boottasks/system_config.h"
#include "platform/efi_guids.h"
#include "platform/efi_protocols.h"
#include "platform/firmware.h"

namespace {

struct SMBIOS_FIELD_SELECTOR {
  UINT8 Type;
  UINT8 Number;
  UINT8 Offset;
  UINT8 Size;
};

constexpr SMBIOS_FIELD_SELECTOR kSelectors[] = {
    {0, 0xFB, 0x14, 2},   // system firmware major and minor release
    {0, 0xFE, 0x16, 2},   // embedded controller firmware major and minor release
    {1, 0xFF, 0x08, 16},  // UUID
};

const UINT8* FindString(const UINT8* Bytes, UINTN Size, UINT8 Number) {
  UINTN Position = Bytes[1];
  UINT32 Count = 1;
  while (Position + 1 < Size) {
    if (Bytes[Position] == 0 && Bytes[Position + 1] == 0) {
      return nullptr;
    }
    if (Count == Number) {
      return Bytes + Position;
    }
    if (Bytes[Position] == 0) {
      Count++;
    }
    Position++;
  }
  return nullptr;
}

const UINT8* Locate(const UINT8* Bytes, UINTN Size, UINT8 Type, UINT8 Number) {
  if (Size < 4 || Bytes[1] < 4 || Bytes[1] > Size) {
    return nullptr;
  }
  for (const SMBIOS_FIELD_SELECTOR& Selector : kSelectors) {
    if (Selector.Type == Type && Selector.Number == Number) {
      return (UINTN)Selector.Offset + Selector.Size <= Bytes[1] ? Bytes + Selector.Offset : nullptr;
    }
  }
  return FindString(Bytes, Size, Number);
}

}  // namespace

const UINT8* GetSmbiosStringByNumber(UINT8 Type, UINT8 Number, VOID** Copy, UINTN* Available) {
  *Copy = nullptr;
  *Available = 0;
  VOID* Interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, &Interface)) ||
      Interface == nullptr) {
    return nullptr;
  }
  auto* Smbios = static_cast<SMBIOS_ACCESS_PROTOCOL*>(Interface);
  VOID* Structure = nullptr;
  UINT16 Size = 0;
  if (EFI_ERROR(Smbios->SmbiosGetStructureByType(Type, 1, &Structure, &Size)) ||
      Structure == nullptr) {
    return nullptr;
  }
  const UINT8* Bytes = static_cast<const UINT8*>(Structure);
  const UINT8* Found = Locate(Bytes, Size, Type, Number);
  if (Found == nullptr) {
    gBS->FreePool(Structure);
    return nullptr;
  }
  *Copy = Structure;
  *Available = Size - (UINTN)(Found - Bytes);
  return Found;
}
