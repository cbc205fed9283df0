// The variable store of the simulated firmware: variables by name and vendor GUID with their
// attributes and data, with the rules of GetVariable/SetVariable/GetNextVariableName, and
// persistence of the non-volatile ones in a state file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "firmware/guid.h"
#include "platform/efi_base.h"
#include "profile/profile.h"

namespace sim {

class VariableStore {
 public:
  struct Entry {
    std::u16string name;
    EFI_GUID guid;
    uint32_t attributes;
    std::vector<uint8_t> data;
  };

  // Limits of a small flash store: per variable (name in bytes with its terminator, plus data)
  // and in total over all variables.
  static constexpr size_t kMaxVariableSize = 0x10000;
  static constexpr size_t kMaxTotalSize = 0x40000;

  VariableStore() = default;
  // The profile's variables, put in as SetVariable would (throws profile::ProfileError at the
  // variable's place in the profile when the store refuses one).
  explicit VariableStore(const std::vector<profile::Variable>& variables);
  // The same on a store that may hold variables already.
  void PutProfileVariables(const std::vector<profile::Variable>& variables);

  EFI_STATUS Get(const std::u16string& name, const EFI_GUID& guid, uint32_t* attrs, UINTN* size,
                 void* data) const;
  EFI_STATUS Set(const std::u16string& name, const EFI_GUID& guid, uint32_t attrs, UINTN size,
                 const void* data);
  // GetNextVariableName on a name buffer of *name_size bytes; see the service.
  EFI_STATUS GetNextName(UINTN* name_size, char16_t* name, EFI_GUID* guid) const;

  // Persistence of the non-volatile variables. Load replaces the whole store, or throws
  // std::runtime_error naming the file and the fault and leaves the store as it was.
  void Load(const std::filesystem::path& file);
  // Writes a temporary file beside the target, flushes it and renames it over the target.
  void Save(const std::filesystem::path& file) const;
  // The same contents as bytes: the file's layout, and its reading from bytes that came from
  // `file` (named in errors).
  std::vector<uint8_t> Serialize() const;
  void Deserialize(const std::vector<uint8_t>& bytes, const std::filesystem::path& file);

  std::vector<Entry> Entries() const;  // ordered by name, then GUID
  // The same in place, without copies: visit(name, guid, attributes, data) for each variable.
  template <typename Visit>
  void ForEachEntry(Visit visit) const {
    for (const auto& [key, value] : vars_) visit(key.name, key.guid, value.attributes, value.data);
  }
  // A variable's data, or null when the store holds no such variable.
  const std::vector<uint8_t>* DataOf(const std::u16string& name, const EFI_GUID& guid) const;
  size_t total_size() const;

 private:
  struct Key {
    std::u16string name;
    EFI_GUID guid;
    bool operator<(const Key& o) const {
      if (name != o.name) return name < o.name;
      return GuidLess{}(guid, o.guid);
    }
  };
  struct Value {
    uint32_t attributes;
    std::vector<uint8_t> data;
  };
  static size_t FootprintOf(const std::u16string& name, size_t data_size);

  std::map<Key, Value> vars_;
};

}  // namespace sim
