// platform-sim diff: what differs between two reports, or between two profiles booted.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

struct DiffArgs {
  std::string a;
  std::string b;
  bool json = false;
  bool with_timing = false;
  std::string module;
};

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args);
// Returns the exit status: 0 when the two are the same, 1 when they differ (as diff(1) does).
int RunDiffCommand(const DiffArgs& args);
