/*
 * Holds the variables in a map ordered by name and GUID and applies the status rules of the UEFI
 * variable services to it. Set carries the checks on attributes and space, and PutProfileVariables
 * goes through it too, so a profile's variables meet the same limits as a later write. Get and
 * GetNextName copy out into the caller's buffers, while DataOf hands out a pointer into the map.
 * Space in use is summed from the map when needed, so there is no running total to keep in step.
 */
#include "firmware/variable_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

constexpr uint32_t kKnownAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// For error messages: a UTF-16 unit outside ASCII becomes '?', so a surrogate pair shows as two.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

VariableStore::VariableStore(const std::vector<profile::Variable>& variables) {
  PutProfileVariables(variables);
}

void VariableStore::PutProfileVariables(const std::vector<profile::Variable>& variables) {
  for (const auto& v : variables) {
    EFI_STATUS status = Set(v.name, v.guid, v.attributes, v.data.size(), v.data.data());
    if (!EFI_ERROR(status)) continue;
    std::string what = "the variable store refuses \"" + Narrow(v.name) + "\": ";
    if (status == EFI_OUT_OF_RESOURCES) {
      // Set gives one status for both limits, so the footprint is worked out again to tell which
      // one was hit.
      what += FootprintOf(v.name, v.data.size()) > kMaxVariableSize
                  ? "its name and data take " + std::to_string(FootprintOf(v.name, v.data.size())) +
                        " bytes, more than the " + std::to_string(kMaxVariableSize) +
                        " one variable may take"
                  : "the store's " + std::to_string(kMaxTotalSize) + " bytes are full";
    } else {
      char attributes[16];
      std::snprintf(attributes, sizeof attributes, "0x%X", v.attributes);
      what += std::string("attributes ") + attributes + " are not accepted";
    }
    profile::FailAt(v.origin, what);
  }
}

// A name of 8 characters with 100 bytes of data takes (8 + 1) * 2 + 100 = 118 bytes; the GUID and
// attributes are not counted.
size_t VariableStore::FootprintOf(const std::u16string& name, size_t data_size) {
  return (name.size() + 1) * sizeof(char16_t) + data_size;
}

size_t VariableStore::total_size() const {
  size_t total = 0;
  for (const auto& [key, value] : vars_) total += FootprintOf(key.name, value.data.size());
  return total;
}

EFI_STATUS VariableStore::Get(const std::u16string& name, const EFI_GUID& guid, uint32_t* attrs,
                              UINTN* size, void* data) const {
  if (size == nullptr || name.empty()) {
    return EFI_INVALID_PARAMETER;
  }
  auto it = vars_.find(Key{name, guid});
  if (it == vars_.end()) {
    return EFI_NOT_FOUND;
  }
  const Value& v = it->second;
  if (attrs != nullptr) {
    *attrs = v.attributes;
  }
  // The attributes are already written here, so a caller that asks with *size 0 learns both them
  // and the size needed. The null test on data must stay below this one, or such a size query with
  // a null buffer would fail as an invalid parameter.
  if (*size < v.data.size()) {
    *size = v.data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (data == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::memcpy(data, v.data.data(), v.data.size());
  *size = v.data.size();
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::Set(const std::u16string& name, const EFI_GUID& guid, uint32_t attrs,
                              UINTN size, const void* data) {
  if (name.empty() || (size != 0 && data == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  if ((attrs & ~kKnownAttributes) != 0) {
    return EFI_UNSUPPORTED;  // authenticated, append and hardware-error writes are not offered
  }
  auto it = vars_.find(Key{name, guid});
  // Attributes of an existing variable can't change by overwriting it. This stands before the
  // deletion, so an empty write with other non-zero attributes is refused too; attrs 0 passes and
  // deletes.
  if (it != vars_.end() && attrs != 0 && attrs != it->second.attributes) {
    return EFI_INVALID_PARAMETER;
  }
  if (attrs == 0 || size == 0) {
    if (it == vars_.end()) {
      return EFI_NOT_FOUND;
    }
    vars_.erase(it);
    return EFI_SUCCESS;
  }
  if ((attrs & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
    return EFI_INVALID_PARAMETER;  // also covers run-time access without boot-service access
  }
  size_t footprint = FootprintOf(name, size);
  // The old value's footprint is taken out because the new one replaces it. With 0x3F000 bytes in
  // use and an old footprint of 0x2000, others is 0x3D000, so a new footprint of 0x3000 just fits
  // the total of 0x40000.
  size_t others =
      total_size() - (it == vars_.end() ? 0 : FootprintOf(name, it->second.data.size()));
  if (footprint > kMaxVariableSize || others + footprint > kMaxTotalSize) {
    return EFI_OUT_OF_RESOURCES;
  }
  auto* bytes = static_cast<const uint8_t*>(data);
  vars_[Key{name, guid}] = Value{attrs, std::vector<uint8_t>(bytes, bytes + size)};
  return EFI_SUCCESS;
}

EFI_STATUS VariableStore::GetNextName(UINTN* name_size, char16_t* name, EFI_GUID* guid) const {
  if (name_size == nullptr || name == nullptr || guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The name passed in must end within the buffer the caller describes.
  size_t chars = *name_size / sizeof(char16_t);
  size_t length = 0;
  while (length < chars && name[length] != 0) ++length;
  // No terminator was found in the buffer. An odd byte count is rounded down to whole characters,
  // and a buffer below two bytes ends here as well.
  if (length == chars) {
    return EFI_INVALID_PARAMETER;
  }
  auto next = vars_.begin();
  // An empty name starts the walk at the first variable, and the GUID passed in is then not looked
  // at. Otherwise the pair must still be in the store: deleting a variable and then continuing
  // from its name gives EFI_INVALID_PARAMETER.
  if (length != 0) {
    auto current = vars_.find(Key{std::u16string(name, length), *guid});
    if (current == vars_.end()) {
      return EFI_INVALID_PARAMETER;
    }
    next = std::next(current);
  }
  if (next == vars_.end()) {
    return EFI_NOT_FOUND;
  }
  size_t needed = (next->first.name.size() + 1) * sizeof(char16_t);
  // Name and GUID stay untouched here, so the caller can copy the name to a larger buffer and go
  // on from the same place.
  if (*name_size < needed) {
    *name_size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(name, next->first.name.c_str(), needed);
  *guid = next->first.guid;
  *name_size = needed;
  return EFI_SUCCESS;
}

const std::vector<uint8_t>* VariableStore::DataOf(const std::u16string& name,
                                                  const EFI_GUID& guid) const {
  const auto it = vars_.find(Key{name, guid});
  // The pointer leads into the map's own vector: erasing the variable ends its life, and
  // overwriting the variable changes what it shows.
  return it == vars_.end() ? nullptr : &it->second.data;
}

std::vector<VariableStore::Entry> VariableStore::Entries() const {
  std::vector<Entry> out;
  for (const auto& [key, value] : vars_) {
    out.push_back(Entry{key.name, key.guid, value.attributes, value.data});
  }
  return out;
}

}  // namespace sim
