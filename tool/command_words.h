// The first word of a command line: a subcommand, or a profile to boot. `platform-sim
// profiles/x.toml` is `platform-sim boot profiles/x.toml`; a word that is neither is answered
// with the subcommand nearest to it.
#pragma once

#include <string>
#include <vector>

// The arguments with "boot" put before a first argument that names a profile file rather than a
// subcommand. Throws std::invalid_argument with a suggestion for a misspelt subcommand.
std::vector<std::string> WithSubcommand(const std::vector<std::string>& args,
                                        const std::vector<std::string>& subcommands);

// The subcommand nearest to `word` by edit distance, or empty when none is near.
std::string NearestSubcommand(const std::string& word, const std::vector<std::string>& subcommands);
