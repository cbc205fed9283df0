// An SMBIOS access protocol over raw structure bytes that may be malformed (the simulated
// firmware's own table refuses those), and may state sizes other than the structures' own.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/efi_protocols.h"
#include "platform/firmware.h"

namespace smbios_test {

struct RawEntry {
  std::vector<uint8_t> bytes;
  int stated_size = -1;  // the size the protocol reports; -1 for the bytes' own
};

struct RawWrite {
  uint16_t position;
  std::vector<uint8_t> bytes;
};

class RawSmbiosTable {
 public:
  explicit RawSmbiosTable(std::vector<RawEntry> entries) {
    entries_ = std::move(entries);
    writes_.clear();
    set_status_ = EFI_SUCCESS;
    protocol_.SmbiosGetStructureByIndex = &Get;
    protocol_.SmbiosGetStructureByType = nullptr;
    protocol_.SmbiosSetStructureByIndex = &Set;
  }
  SMBIOS_ACCESS_PROTOCOL* protocol() { return &protocol_; }
  const std::vector<RawWrite>& writes() const { return writes_; }
  const std::vector<uint8_t>& bytes(size_t position) const { return entries_[position].bytes; }
  // Makes every later write fail with `status`, storing nothing.
  void RefuseWrites(EFI_STATUS status) { set_status_ = status; }

 private:
  // The operations take no instance, so the table of the running test is module state.
  static EFI_STATUS EFIAPI Get(UINT16 index, VOID** copy, UINT16* size) {
    if (index >= entries_.size()) {
      return EFI_NOT_FOUND;
    }
    const RawEntry& entry = entries_[index];
    size_t stated = entry.stated_size < 0 ? entry.bytes.size() : size_t(entry.stated_size);
    // A copy as large as the stated size; bytes past the structure's own are 0xEE.
    if (gBS->AllocatePool(EfiBootServicesData, stated + 1, copy) != EFI_SUCCESS) {
      return EFI_OUT_OF_RESOURCES;
    }
    std::memset(*copy, 0xEE, stated + 1);
    std::memcpy(*copy, entry.bytes.data(), std::min(stated, entry.bytes.size()));
    *size = static_cast<UINT16>(stated);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Set(UINT16 index, const VOID* bytes, UINT16 size) {
    if (set_status_ != EFI_SUCCESS) {
      return set_status_;
    }
    const auto* b = static_cast<const uint8_t*>(bytes);
    writes_.push_back({index, std::vector<uint8_t>(b, b + size)});
    entries_[index] = {std::vector<uint8_t>(b, b + size), -1};
    return EFI_SUCCESS;
  }

  static inline std::vector<RawEntry> entries_;
  static inline std::vector<RawWrite> writes_;
  static inline EFI_STATUS set_status_ = EFI_SUCCESS;
  SMBIOS_ACCESS_PROTOCOL protocol_{};
};

// A well-formed structure: header, the formatted bytes after it, the strings and the double zero.
inline std::vector<uint8_t> MakeStructure(uint8_t type, uint16_t handle,
                                          const std::vector<uint8_t>& fields,
                                          const std::vector<std::string>& strings) {
  std::vector<uint8_t> s;
  s.reserve(8 + fields.size() + 64 * strings.size());
  s.push_back(type);
  s.push_back(static_cast<uint8_t>(4 + fields.size()));
  s.push_back(static_cast<uint8_t>(handle));
  s.push_back(static_cast<uint8_t>(handle >> 8));
  for (uint8_t field : fields) s.push_back(field);
  for (const std::string& text : strings) {
    for (char c : text) s.push_back(static_cast<uint8_t>(c));
    s.push_back(0);
  }
  if (strings.empty()) s.push_back(0);
  s.push_back(0);
  return s;
}

// The strings of a well-formed structure.
inline std::vector<std::string> StringsOf(const std::vector<uint8_t>& s) {
  std::vector<std::string> out;
  size_t at = s[1];
  while (at + 1 < s.size() && s[at] != 0) {
    std::string text(reinterpret_cast<const char*>(&s[at]));
    out.push_back(text);
    at += text.size() + 1;
  }
  return out;
}

}  // namespace smbios_test
