// The SMBIOS structure editor on hostile tables: the input is split into a few structures (each
// given as a stated size and bytes) and a list of edits (type, target, mode, text); every edit
// runs against the table, whose writes replace its structures, and every reader runs too. The
// sanitizers catch any read or write outside the copies, the working buffer or the texts.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/efi_protocols.h"
#include "platform/firmware.h"
#include "smbios/smbios_editor.h"

namespace {

std::vector<std::vector<uint8_t>> gTable;

EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID** Buffer) {
  *Buffer = Size == 0 ? nullptr : new uint8_t[Size];
  return *Buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FreePool(VOID* Buffer) {
  delete[] static_cast<uint8_t*>(Buffer);
  return EFI_SUCCESS;
}

// Copies exactly as large as the structure's bytes, so that any read past them is seen.
EFI_STATUS EFIAPI GetByIndex(UINT16 Index, VOID** Copy, UINT16* Size) {
  if (Index >= gTable.size()) return EFI_NOT_FOUND;
  const std::vector<uint8_t>& s = gTable[Index];
  if (s.empty()) return EFI_DEVICE_ERROR;
  AllocatePool(EfiBootServicesData, s.size(), Copy);
  std::memcpy(*Copy, s.data(), s.size());
  *Size = static_cast<UINT16>(s.size());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetByIndex(UINT16 Index, const VOID* Bytes, UINT16 Size) {
  const uint8_t* b = static_cast<const uint8_t*>(Bytes);
  gTable.at(Index).assign(b, b + Size);
  return EFI_SUCCESS;
}

struct Reader {
  const uint8_t* at;
  size_t left;
  uint8_t Byte() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
  std::vector<uint8_t> Bytes(size_t n) {
    n = n < left ? n : left;
    std::vector<uint8_t> out(at, at + n);
    at += n;
    left -= n;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EFI_BOOT_SERVICES services{};
  services.AllocatePool = AllocatePool;
  services.FreePool = FreePool;
  gBS = &services;
  SMBIOS_ACCESS_PROTOCOL protocol{};
  protocol.SmbiosGetStructureByIndex = GetByIndex;
  protocol.SmbiosSetStructureByIndex = SetByIndex;

  Reader in{data, size};
  gTable.clear();
  for (uint8_t count = in.Byte() % 5; count > 0; --count) {
    size_t length = in.Byte() | (in.Byte() & 1) << 8;
    gTable.push_back(in.Bytes(length));
  }
  while (in.left > 0) {
    uint8_t type = in.Byte() % 4;
    uint8_t target = in.Byte();
    uint8_t mode = in.Byte() % 8;
    size_t length = in.Byte() % 32 == 0 ? 300 : in.Byte();
    std::vector<uint8_t> value = in.Bytes(length);
    value.resize(value.size() < 16 ? 16 : value.size(), 'v');
    value.push_back(0);  // the editor's texts are zero-terminated
    // Structures of types 0 to 3 are the ones edited; the table's bytes decide the rest.
    UpdateSmbiosStructure(&protocol, type, target, value.data(), mode);
    const char* text = static_cast<const char*>(GetSmbiosFieldPointer(&protocol, type, target, 1));
    if (text != nullptr) (void)std::strlen(text);
    GetSmbiosFieldPointer(&protocol, type, target, 0);
    ReleaseSmbiosFieldPointer();
  }
  gBS = nullptr;
  return 0;
}
