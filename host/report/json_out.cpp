#include "report/json_out.h"

#include <algorithm>

namespace sim {
namespace {

// What follows a backslash for each byte that JSON requires escaped; 'u' means \u00XX.
constexpr char EscapeFor(unsigned char c) {
  switch (c) {
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return c < 0x20 ? 'u' : 0;
  }
}

constexpr auto kEscapes = [] {
  struct Table {
    char escape[256] = {};
  } table;
  for (unsigned c = 0; c < 256; ++c) table.escape[c] = EscapeFor(static_cast<unsigned char>(c));
  return table;
}();

// Whether any of the eight bytes in `word` must be escaped: a control character, '"' or '\\'.
// (The usual word-at-a-time tests for a zero byte and for a byte below a bound.)
bool AnyToEscape(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  const auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const uint64_t control = (word - 0x20 * kOnes) & ~word & kHighs;
  return (control | has_zero(word ^ ('"' * kOnes)) | has_zero(word ^ ('\\' * kOnes))) != 0;
}

// One byte of a string, escaped if it must be; returns the end of what it wrote.
char* EscapedByte(unsigned char c, char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char escape = kEscapes.escape[c];
  if (escape == 0) {
    *out++ = static_cast<char>(c);
    return out;
  }
  *out++ = '\\';
  *out++ = escape;
  if (escape == 'u') {
    *out++ = '0';
    *out++ = '0';
    *out++ = kHex[c >> 4];
    *out++ = kHex[c & 0xF];
  }
  return out;
}

}  // namespace

void JsonOut::Grow(size_t bytes) {
  constexpr size_t kFirstRoom = 4096;
  text_.resize(std::max({used_ + bytes, 2 * text_.size(), text_.capacity(), kFirstRoom}));
}

// A line break, the margin and two spaces a level.
void JsonOut::NewLine(size_t levels) {
  const size_t spaces = margin_ + 2 * levels;
  char* out = Room(1 + spaces);
  *out = '\n';
  std::memset(out + 1, ' ', spaces);
  used_ += 1 + spaces;
}

void JsonOut::BeginLine() {
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.any) Put(",", 1);
  level.any = true;
  NewLine(levels_.size());
}

void JsonOut::Close(char bracket) {
  const bool any = levels_.back().any;
  levels_.pop_back();
  if (any) NewLine(levels_.size());
  Put(&bracket, 1);
}

void JsonOut::String(std::string_view text) {
  char* const start = Room(2 + 6 * text.size());  // every byte escaped as \u00XX at worst
  char* out = start;
  *out++ = '"';
  const char* in = text.data();
  const char* const end = in + text.size();
  for (; end - in >= 8; in += 8) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    if (!AnyToEscape(word)) {
      std::memcpy(out, in, 8);
      out += 8;
      continue;
    }
    for (int i = 0; i < 8; ++i) out = EscapedByte(static_cast<unsigned char>(in[i]), out);
  }
  for (; in != end; ++in) out = EscapedByte(static_cast<unsigned char>(*in), out);
  *out++ = '"';
  used_ += static_cast<size_t>(out - start);
}

}  // namespace sim
