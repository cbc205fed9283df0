// JSON text written straight to a stream, without building the whole text first.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

namespace sim {

// `value` as dump(2) gives it, but as if it sat `indent` spaces deep (an element of an array
// that is written one element at a time).
void WriteIndentedJson(const nlohmann::json& value, unsigned indent, std::ostream& out);

}  // namespace sim
