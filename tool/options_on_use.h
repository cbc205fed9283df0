// A subcommand's options declared only when a command line uses it. CLI11 calls a subcommand's
// pre-parse callback just before it parses that subcommand's arguments (its --help included),
// so a run declares the options of its own subcommand and not of every one: declaring them all
// was a good part of a short run's start-up.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <functional>
#include <utility>

inline void DeclareOptionsOnUse(CLI::App* subcommand, std::function<void(CLI::App&)> declare) {
  subcommand->preparse_callback(
      [subcommand, declare = std::move(declare)](std::size_t) { declare(*subcommand); });
}
