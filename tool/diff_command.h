// platform-sim diff: what differs between two reports, or between two profiles booted.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

struct DiffArgs {
  std::string a;
  std::string b;
  bool json = false;
  bool all = false;  // the text lists every difference, not the first few per area
  bool with_timing = false;
  std::string module;
};

CLI::App* AddDiffCommand(CLI::App& app, DiffArgs& args);
// Returns the exit status as diff(1) does: 0 when the two are the same, 1 when they differ, 2 on
// any trouble (the error is printed).
int RunDiffCommand(const DiffArgs& args);
