// Bytes and numbers as the reports write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Upper-case hex digits, two per byte, no separator.
std::string Hex(const uint8_t* data, size_t size);
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  return Hex(bytes.data(), bytes.size());
}
// "0x" and the value in upper-case hex, at least `digits` digits (printf's "0x%0*llX").
std::string HexByte(uint64_t value, int digits = 2);
// Bytes from the machine as text: printable ASCII as it is, any other byte (and the backslash)
// as \xNN, so that a report stays valid UTF-8 whatever the tables and product data hold.
std::string ReportText(const uint8_t* data, size_t size);
inline std::string ReportText(const std::vector<uint8_t>& bytes) {
  return ReportText(bytes.data(), bytes.size());
}

// Bytes as a dump's ASCII column shows them: printable characters as they are, any other as '.'.
std::string PrintableText(const std::vector<uint8_t>& bytes);

}  // namespace sim
