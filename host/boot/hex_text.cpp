/*
 * Turns bytes and integers into upper-case hex or printable text. The hex functions that return a
 * string make the room first and let the Put writers fill it; those add no terminator and return
 * the end of their output.
 */
#include "boot/hex_text.h"

#include <algorithm>

namespace sim {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

char* PutHex(char* at, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    *at++ = kDigits[data[i] >> 4];
    *at++ = kDigits[data[i] & 0x0F];
  }
  return at;
}

char* PutHexDigits(char* at, uint64_t value, int digits) {
  int width = 1;
  // Counts the digits the value needs, at least one for zero. Then 0x1A3 with digits 2 still takes
  // three, and 5 is padded to "05".
  for (uint64_t rest = value >> 4; rest != 0; rest >>= 4) ++width;
  width = std::max(width, std::min(digits, static_cast<int>(kHexNumberRoom - 2)));
  for (int i = width - 1; i >= 0; --i, value >>= 4) at[i] = kDigits[value & 0x0F];
  return at + width;
}

std::string Hex(const uint8_t* data, size_t size) {
  std::string text(size * 2, '0');
  PutHex(text.data(), data, size);
  return text;
}

std::string HexByte(uint64_t value, int digits) {
  char text[kHexNumberRoom];
  return std::string(text, PutHexNumber(text, value, digits));
}

std::string ReportText(const uint8_t* data, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += static_cast<char>(b);
    } else {
      // The backslash is escaped too, as \x5C, so literal text cannot be mistaken for an escape.
      text += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
    }
  }
  return text;
}

std::string PrintableText(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (uint8_t b : bytes) text += PrintableChar(b);
  return text;
}

}  // namespace sim
