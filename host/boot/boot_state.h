// What one boot leaves for the next: the variable store and the CMOS RAM, kept in memory for a
// run of boots and, with a state folder, in files between runs.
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

  // Reads the state folder; a missing folder or file is an empty state, a damaged file throws.
  static BootState Load(const std::filesystem::path& dir);
  // Writes each file atomically (a temporary file renamed over the old one).
  void Save(const std::filesystem::path& dir) const;
};

}  // namespace sim
