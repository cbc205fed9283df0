// How the diff names the elements of a report's arrays, in the report's own terms.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace sim {

// "EC read 0x80 offset 0xA4", "variable Setup {GUID}", "hook AllocatePlatformNvsArea": what names
// an element of the array `array`, without its position, so that two elements that name the
// same thing get the same label. A scalar element is named by its value.
std::string ElementLabel(const std::string& array, const nlohmann::json& element);

// A value as one line: strings as they are, the rest as compact JSON, cut at `longest` bytes.
std::string ShownValue(const nlohmann::json& value, size_t longest = 100);

// Fields that hold when something happened, which move whenever anything before them changes.
bool IsTimeField(const std::string& key);

}  // namespace sim
