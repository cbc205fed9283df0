/*
 * Settles what the first command-line word means before options are parsed: known subcommands and
 * options pass through, a profile gets "boot" put in front, and other words raise an error with a
 * suggestion.
 */
#include "command_words.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

// Levenshtein distance in a single row; the diagonal keeps the value that the previous column
// overwrote.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool LooksLikeProfile(const std::string& word) {
  return word.find('/') != std::string::npos || word.ends_with(".toml") ||
         std::filesystem::exists(word);
}

}  // namespace

std::string NearestSubcommand(const std::string& word,
                              const std::vector<std::string>& subcommands) {
  std::string best;
  size_t best_distance = 3;  // farther than two edits is no longer a misspelling
  for (const std::string& s : subcommands) {
    // A prefix of two or more characters counts as one edit, so "sw" finds "sweep" although three
    // letters are missing. On a tie the earlier subcommand stays.
    const size_t d = s.rfind(word, 0) == 0 && word.size() >= 2 ? 1 : EditDistance(word, s);
    if (d < best_distance) {
      best = s;
      best_distance = d;
    }
  }
  return best;
}

std::vector<std::string> WithSubcommand(const std::vector<std::string>& args,
                                        const std::vector<std::string>& subcommands) {
  // The emptiness checks come first because the next one reads the first character. A subcommand
  // wins over a file of the same name.
  if (args.empty() || args[0].empty() || args[0][0] == '-' ||
      std::find(subcommands.begin(), subcommands.end(), args[0]) != subcommands.end()) {
    return args;
  }
  if (LooksLikeProfile(args[0])) {
    std::vector<std::string> out{"boot"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  }
  const std::string nearest = NearestSubcommand(args[0], subcommands);
  throw std::invalid_argument("'" + args[0] + "' is neither a subcommand nor a profile file" +
                              (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
}
