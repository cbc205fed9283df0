#include "boot/hex_text.h"

#include <algorithm>

namespace sim {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

std::string Hex(const uint8_t* data, size_t size) {
  std::string text(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[data[i] >> 4];
    text[2 * i + 1] = kDigits[data[i] & 0x0F];
  }
  return text;
}

std::string HexByte(uint64_t value, int digits) {
  constexpr int kMaxDigits = 64;
  int width = 1;
  for (uint64_t rest = value >> 4; rest != 0; rest >>= 4) ++width;
  width = std::max(width, std::min(digits, kMaxDigits));
  char text[2 + kMaxDigits] = {'0', 'x'};
  for (int i = width - 1; i >= 0; --i, value >>= 4) text[2 + i] = kDigits[value & 0x0F];
  return std::string(text, 2 + static_cast<size_t>(width));
}

std::string ReportText(const uint8_t* data, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += static_cast<char>(b);
    } else {
      text += {'\\', 'x', kDigits[b >> 4], kDigits[b & 0x0F]};
    }
  }
  return text;
}

std::string PrintableText(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (uint8_t b : bytes) text += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
  return text;
}

}  // namespace sim
