/*
 * Holds an SMBIOS table as a list of whole structures and serves it through a table of C
 * callbacks. The callbacks carry no context, so they find the store through the current Firmware
 * and forward to its methods. Reads hand out a copy in a pool block, and writes replace one
 * structure in place. StructureLength guards both the constructor and SetByIndex, so the readers
 * can use a structure's first byte and its 16-bit size without checking again.
 */
#include "firmware/smbios_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "firmware/firmware.h"

namespace sim {

namespace {

SmbiosStore& Store() {
  Firmware* fw = Firmware::Current();
  if (fw == nullptr) {
    std::fprintf(stderr, "SMBIOS protocol called with no simulated firmware in place\n");
    std::abort();
  }
  return fw->smbios();
}

// Has no null check of its own. The callers name Store() first, and C++17 evaluates that before
// the arguments, so its check has already run.
Pool& CurrentPool() {
  return Firmware::Current()->pool();
}

EFI_STATUS EFIAPI GetStructureByIndexService(UINT16 index, VOID** copy, UINT16* size) {
  return Store().GetByIndex(CurrentPool(), index, copy, size, __builtin_return_address(0));
}

EFI_STATUS EFIAPI GetStructureByTypeService(UINT8 type, UINT8 instance, VOID** copy, UINT16* size) {
  return Store().GetByType(CurrentPool(), type, instance, copy, size, __builtin_return_address(0));
}

EFI_STATUS EFIAPI SetStructureByIndexService(UINT16 index, const VOID* bytes, UINT16 size) {
  return Store().SetByIndex(index, bytes, size);
}

EFI_STATUS EFIAPI UnsupportedSmbiosOperation() {
  return EFI_UNSUPPORTED;
}

}  // namespace

SmbiosStore::SmbiosStore() {
  // Reserved slots get a callable function, so a call through one returns EFI_UNSUPPORTED instead
  // of jumping to null.
  for (auto& slot : protocol_.Reserved) {
    slot = reinterpret_cast<void*>(&UnsupportedSmbiosOperation);
  }
  protocol_.SmbiosGetStructureByIndex = GetStructureByIndexService;
  protocol_.SmbiosGetStructureByType = GetStructureByTypeService;
  protocol_.SmbiosSetStructureByIndex = SetStructureByIndexService;
}

SmbiosStore::SmbiosStore(const std::vector<std::vector<uint8_t>>& structures) : SmbiosStore() {
  for (size_t i = 0; i < structures.size(); ++i) {
    const auto& s = structures[i];
    // Empty input needs its own test: StructureLength gives 0 for it, which would equal its size.
    if (s.empty() || StructureLength(s.data(), s.size()) != s.size()) {
      throw std::invalid_argument(
          "SMBIOS structure " + std::to_string(i) +
          (s.empty() ? std::string(" is empty")
                     : " (type " + std::to_string(s[0]) +
                           ") is not one whole structure: formatted area, strings, double zero"));
    }
  }
  structures_ = structures;
}

// The search for the double zero starts behind the formatted area, whose fields may themselves
// contain zeros. For 01 04 00 00 41 00 00 the formatted area is 4 bytes, the pair is found at
// index 5 and the length is 7.
size_t SmbiosStore::StructureLength(const uint8_t* bytes, size_t size) {
  if (size < 4) {
    return 0;
  }
  size_t formatted = bytes[1];
  if (formatted < 4 || formatted > size) {
    return 0;
  }
  for (size_t i = formatted; i + 1 < size; ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) {
      size_t length = i + 2;
      // Sizes are handed to callers as UINT16, so a longer structure counts as malformed.
      return length <= 0xFFFF ? length : 0;
    }
  }
  return 0;
}

EFI_STATUS SmbiosStore::CopyOut(Pool& pool, const SmbiosStructure& s, VOID** copy, UINT16* size,
                                const void* owner) {
  VOID* block = nullptr;
  if (EFI_ERROR(pool.Allocate(EfiBootServicesData, s.size(), &block, owner))) {
    return EFI_OUT_OF_RESOURCES;
  }
  std::memcpy(block, s.data(), s.size());
  *copy = block;
  *size = static_cast<UINT16>(s.size());
  return EFI_SUCCESS;
}

EFI_STATUS SmbiosStore::GetByIndex(Pool& pool, UINT16 index, VOID** copy, UINT16* size,
                                   const void* owner) {
  if (copy == nullptr || size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (index >= structures_.size()) {
    return EFI_NOT_FOUND;
  }
  return CopyOut(pool, structures_[index], copy, size, owner);
}

EFI_STATUS SmbiosStore::GetByType(Pool& pool, UINT8 type, UINT8 instance, VOID** copy, UINT16* size,
                                  const void* owner) {
  if (copy == nullptr || size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  unsigned seen = 0;
  for (const auto& s : structures_) {
    // The counter advances on matching types only, so instance 2 is the second structure of that
    // type, whatever lies between.
    if (s[0] == type && ++seen == instance) {
      return CopyOut(pool, s, copy, size, owner);
    }
  }
  return EFI_NOT_FOUND;  // also for instance 0: instances count from 1
}

EFI_STATUS SmbiosStore::SetByIndex(UINT16 index, const VOID* bytes, UINT16 size) {
  // Counts every call, refused ones too, whereas writes_ records only those that changed the
  // table.
  ++set_calls_;
  if (bytes == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (index >= structures_.size()) {
    return EFI_NOT_FOUND;
  }
  auto* p = static_cast<const uint8_t*>(bytes);
  // Exactly one whole structure: anything else would break the table for every reader.
  if (StructureLength(p, size) != size) {
    return EFI_INVALID_PARAMETER;
  }
  // The new structure may differ from the old in length and type; the other positions do not move.
  structures_[index].assign(p, p + size);
  writes_.push_back({index, p[0], size, EFI_SUCCESS});
  return EFI_SUCCESS;
}

}  // namespace sim
