// A run of one or more boots of a profile on one state, as the command-line tool offers it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boot/boot_record.h"
#include "profile/profile.h"

namespace sim {

struct SessionOptions {
  int boots = 1;
  std::optional<std::filesystem::path> state_dir;  // kept between runs when given
  std::string module_path;                         // empty: the module built beside the tool
};

// Boots the profile `options.boots` times and hands each boot's record on as the boot ends, so
// that a long run holds one record at a time.
void RunBootSession(const profile::Profile& machine, const SessionOptions& options,
                    const std::function<void(const BootRecord&)>& each_boot);
// The same, returning one record per boot.
std::vector<BootRecord> RunBootSession(const profile::Profile& machine,
                                       const SessionOptions& options);

}  // namespace sim
