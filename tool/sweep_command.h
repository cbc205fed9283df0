// platform-sim sweep: boots every machine of a family and tabulates the chosen outputs.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

struct SweepArgs {
  std::string profile_file;
  std::string family_file;
  std::string csv_file;
  std::string json_file;
  std::string module;
  unsigned jobs = 0;  // 0: one per processor
};

CLI::App* AddSweepCommand(CLI::App& app, SweepArgs& args);
// Returns the exit status: 0 when every machine booted, 1 when a machine failed (its row says
// why), 2 for trouble (a family or profile refused, the driver not loaded, a file not written).
int RunSweepCommand(const SweepArgs& args);
