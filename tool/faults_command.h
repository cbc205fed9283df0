// platform-sim faults: the fault sweep of one profile.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

struct FaultsArgs {
  std::string profile_file;
  std::string module;
  unsigned jobs = 0;  // 0: one per processor
  unsigned timeout_seconds = 20;
  bool json = false;
};

CLI::App* AddFaultsCommand(CLI::App& app, FaultsArgs& args);
// Returns the exit status: 0 without findings, 1 with.
int RunFaults(const FaultsArgs& args);
