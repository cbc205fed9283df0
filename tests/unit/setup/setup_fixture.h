// A "Setup" variable with a recognisable pattern, and the machine around it, for the setup hooks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/efi_guids.h"
#include "support/sim_platform.h"

namespace testing_support {

constexpr size_t kSetupSize = 415;

// Every byte distinct from the values the hooks write, so any change shows.
inline std::vector<uint8_t> PatternSetup(size_t size = kSetupSize) {
  std::vector<uint8_t> setup(size);
  for (size_t i = 0; i < size; ++i) setup[i] = static_cast<uint8_t>(0x80 | (i * 7));
  return setup;
}

inline void AddSetup(profile::Profile& profile, const std::vector<uint8_t>& setup) {
  profile.variables.push_back(MakeVariable(u"Setup", gSetupVariableGuid, 0x7, setup));
}

inline uint16_t Read16(const std::vector<uint8_t>& data, size_t offset) {
  return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}

inline void Write16(std::vector<uint8_t>& data, size_t offset, uint16_t value) {
  data[offset] = static_cast<uint8_t>(value);
  data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace testing_support
