// A check of profile text before the TOML library reads it. The library's test for non-ASCII
// whitespace reaches an unreachable point for most non-ASCII characters (U+00A1 to U+0499 among
// them) wherever it looks for whitespace: outside strings, and in multi-line basic strings. Such
// characters are never valid TOML there, so they are refused first, with their line.
#pragma once

#include <string_view>

#include "profile/table_reader.h"

namespace profile {

// Throws ProfileError "(syntax)" at the first non-ASCII byte outside a comment or a single-line
// or literal string, or after a backslash in any basic string.
void CheckTomlText(std::string_view text, const Source& source);

}  // namespace profile
