// A check of profile text before the TOML library reads it. The library's test for non-ASCII
// whitespace reaches an unreachable point for most non-ASCII characters (U+00A1 to U+0499 among
// them) wherever it looks for whitespace, and which places those are depends on how it reads
// malformed text. Profile texts are ASCII (the firmware's strings are 8-bit ASCII), so non-ASCII
// characters are refused everywhere but in comments, with control characters, before it reads.
#pragma once

#include <string_view>

#include "profile/table_reader.h"

namespace profile {

// Throws ProfileError "(syntax)" at the first non-ASCII byte outside a comment, or the first
// control character other than tab, carriage return and line feed.
void CheckTomlText(std::string_view text, const Source& source);

}  // namespace profile
