// A report's text parsed with its nesting bounded: the JSON parser, the comparison and the
// library's own copies and comparisons all recurse once per level.
#include <stdexcept>

#include "report/report_diff.h"

namespace sim {
namespace {

// The deepest nesting of arrays and objects in `text`, stopping at the first level past `limit`.
// Brackets inside strings do not count; malformed text is left to the parser.
size_t NestingDepth(const std::string& text, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) break;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

nlohmann::json ParseReportText(const std::string& text, const std::string& name) {
  if (NestingDepth(text, kMaxReportDepth) > kMaxReportDepth) {
    throw std::runtime_error(name + ": nested deeper than " + std::to_string(kMaxReportDepth) +
                             " levels, not a boot report");
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(name + ": not a JSON report: " + e.what());
  }
}

}  // namespace sim
