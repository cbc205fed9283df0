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
inline char PrintableChar(uint8_t b) {
  return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
}

// The same texts written at `at`, into room the caller has made; each returns the end of what it
// wrote. The most a hex number takes (HexByte clamps `digits` to 64):
constexpr size_t kHexNumberRoom = 2 + 64;
// The value in upper-case hex, at least `digits` digits (at most 64), no prefix.
char* PutHexDigits(char* at, uint64_t value, int digits);
// HexByte's text.
inline char* PutHexNumber(char* at, uint64_t value, int digits = 2) {
  at[0] = '0';
  at[1] = 'x';
  return PutHexDigits(at + 2, value, digits);
}
// Hex's text: 2 * size bytes.
char* PutHex(char* at, const uint8_t* data, size_t size);

}  // namespace sim
