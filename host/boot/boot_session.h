// A run of one or more boots of a profile on one state, as the command-line tool offers it.
#pragma once

#include <filesystem>
#include <functional>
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

// Boots the profile `options.boots` times and hands each boot's report on as the boot ends, so
// that a long run holds one report at a time.
void RunBootSession(const profile::Profile& machine, const SessionOptions& options,
                    const std::function<void(const nlohmann::json&)>& each_report);
// The same, returning one report per boot.
nlohmann::json RunBootSession(const profile::Profile& machine, const SessionOptions& options);

}  // namespace sim
