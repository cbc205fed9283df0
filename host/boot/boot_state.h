// What one boot leaves for the next: the variable store and the CMOS RAM, kept in memory for a
// run of boots and, with a state folder, in one file between runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "firmware/variable_store.h"

namespace sim {

struct BootState {
  VariableStore variables;
  bool variables_seeded = false;             // the profile's variables have been put in
  std::optional<std::vector<uint8_t>> cmos;  // none: the profile's CMOS

  // Reads the state folder: a missing folder is an empty state; a damaged state file, or a
  // path that is not a folder, throws std::runtime_error naming it. Temporary files that a
  // killed run left behind are removed. A folder in the older three-file layout is read too.
  static BootState Load(const std::filesystem::path& dir);
  // Writes the whole state as one file, replaced atomically and durably, so that a kill at any
  // moment leaves the state of the boot before or of this one, never a mix; then removes the
  // files of the older layout.
  void Save(const std::filesystem::path& dir) const;

  // The state file's contents: its reading from bytes that came from `file` (named in errors;
  // throws std::runtime_error), and the bytes Save writes.
  static BootState Parse(const std::vector<uint8_t>& bytes, const std::filesystem::path& file);
  std::vector<uint8_t> Serialize() const;
};

}  // namespace sim
