/*
 * Walks the text once, byte by byte, tracking whether it is in bare text, a comment or one of four
 * kinds of string. That state is needed because non-ASCII bytes are accepted only in comments, and
 * a # inside a string starts none. Malformed TOML such as an unclosed string is left for the
 * parser to report.
 */
#include "profile/toml_text_guard.h"

#include <string>

namespace profile {
namespace {

enum class Place { kBare, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral };

// Near the end of the text substr returns a shorter piece, which simply compares unequal. `at`
// must not exceed the text's size.
bool StartsWith(std::string_view text, size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

[[noreturn]] void Refuse(const Source& source, size_t line, const char* where) {
  throw ProfileError(
      source.name, "(syntax)",
      std::string("a non-ASCII character ") + where + " (line " + std::to_string(line) + ")");
}

}  // namespace

void CheckTomlText(std::string_view text, const Source& source) {
  Place place = Place::kBare;
  size_t line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      // A line end closes a comment and also an unfinished one-line string. Multi-line strings
      // carry on.
      if (place == Place::kComment || place == Place::kBasic || place == Place::kLiteral) {
        place = Place::kBare;
      }
      continue;
    }
    if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
      Refuse(source, line, "control character, which TOML allows nowhere but as tab");
    }
    if (c >= 0x80 && place != Place::kComment)
      Refuse(source, line, "non-ASCII character outside a comment");
    switch (place) {
      case Place::kBare:
        if (c == '#') place = Place::kComment;
        if (c == '"') {
          // Three quotes are tested for first, or they would pass as an empty string and a new
          // opening. The 2 added here and the loop's own step skip all three.
          place = StartsWith(text, i, "\"\"\"") ? Place::kMultiBasic : Place::kBasic;
          if (place == Place::kMultiBasic) i += 2;
        }
        if (c == '\'') {
          place = StartsWith(text, i, "'''") ? Place::kMultiLiteral : Place::kLiteral;
          if (place == Place::kMultiLiteral) i += 2;
        }
        break;
      case Place::kComment:
        break;
      case Place::kBasic:
        // Steps over the escaped character, so the quote in \" does not end the string. A line
        // feed is not stepped over, so that it is still counted.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
        } else if (c == '"') {
          place = Place::kBare;
        }
        break;
      case Place::kMultiBasic:
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
        } else if (StartsWith(text, i, "\"\"\"")) {
          place = Place::kBare;
          i += 2;
        }
        break;
      // Literal strings have no escapes: in 'C:\' the last quote closes the string.
      case Place::kLiteral:
        if (c == '\'') place = Place::kBare;
        break;
      case Place::kMultiLiteral:
        if (StartsWith(text, i, "'''")) {
          place = Place::kBare;
          i += 2;
        }
        break;
    }
  }
}

}  // namespace profile
