// A run of one or more boots of a profile on one state, as the command-line tool offers it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "profile/profile.h"

namespace sim {

struct SessionOptions {
  int boots = 1;
  std::optional<std::filesystem::path> state_dir;  // kept between runs when given
  std::optional<std::filesystem::path> out_dir;    // report and binary dumps
  std::string module_path;                         // empty: the module built beside the tool
};

// Boots the profile `options.boots` times and returns one report per boot.
nlohmann::json RunBootSession(const profile::Profile& machine, const SessionOptions& options);

}  // namespace sim
