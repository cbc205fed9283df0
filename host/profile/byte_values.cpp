/*
 * Turns TOML values into the bytes, offsets, GUIDs, names and dates of a profile, and reports bad
 * input through Fail with its key and node. ApplyByteMap joins the pieces: it parses each key as
 * an offset and its value as bytes, claims that range, and only then writes it. The claims outlive
 * one call, so maps that share a ByteClaims cannot set the same byte twice.
 */
#include "profile/byte_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace profile {
namespace {

// Gives -1 for any other character, which callers must test before using the digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Hex3(size_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%03zX", value);
  return text;
}

// The packed word holds the day in bits 0..4, the month in bits 5..8 and the years since 1980 in
// bits 9..15. 2021-03-15 gives 41 << 9 | 3 << 5 | 15 = 0x526F.
uint16_t PackDate(const Source& source, const std::string& key, const toml::node& node,
                  unsigned year, unsigned month, unsigned day) {
  // The year has seven bits, so 127 years after 1980 is the last that fits.
  if (year < 1980 || year > 1980 + 127) Fail(source, key, "year must be 1980..2107", &node);
  if (month < 1 || month > 12) Fail(source, key, "month must be 1..12", &node);
  if (day < 1 || day > 31) Fail(source, key, "day must be 1..31", &node);
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

}  // namespace

// Pairs digits across white space, so "1 2 34" gives 0x12 0x34. Empty text gives no bytes and no
// error; a caller that needs a size checks it.
Bytes ParseHex(const Source& source, const std::string& key, const toml::node& node) {
  const std::string text = NodeString(source, key, node);
  Bytes out;
  int high = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The cast matters: isspace is undefined for a negative char, which a non-ASCII byte can be.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int digit = HexDigit(c);
    if (digit < 0) {
      Fail(source, key, "bad hex: '" + std::string(1, c) + "' at position " + std::to_string(i),
           &node);
    }
    // `high` holds the first digit of a pair, or -1 between pairs; one left over at the end means
    // an odd count.
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0) Fail(source, key, "bad hex: odd number of digits", &node);
  return out;
}

std::string SlotText(const Source& source, const std::string& key, const toml::node& node,
                     size_t max) {
  std::string text = NodeString(source, key, node);
  for (unsigned char c : text) {
    if (c > 0x7F) Fail(source, key, "text must be ASCII", &node);
  }
  // Text that fills the slot exactly is accepted, with no room kept for a terminator.
  if (text.size() > max) {
    Fail(source, key,
         "text of " + std::to_string(text.size()) + " characters is too long for its slot of " +
             std::to_string(max),
         &node);
  }
  return text;
}

// The TOML type decides the meaning: 5 is the byte 0x05, "5" is the character 0x35. The result has
// at least one byte, since empty text and empty arrays are refused.
Bytes ValueBytes(const Source& source, const std::string& key, const toml::node& node) {
  if (node.is_integer()) return Bytes{static_cast<uint8_t>(NodeUnsigned(source, key, node, 255))};
  if (node.is_string()) {
    // No slot limit applies here; ApplyByteMap bounds the length when it claims the range.
    const std::string text = SlotText(source, key, node, SIZE_MAX);
    if (text.empty()) Fail(source, key, "empty text sets no byte", &node);
    return Bytes(text.begin(), text.end());
  }
  if (const auto* array = node.as_array()) {
    if (array->empty()) Fail(source, key, "empty array sets no byte", &node);
    Bytes out;
    for (size_t i = 0; i < array->size(); ++i) {
      const std::string item = key + "[" + std::to_string(i) + "]";
      out.push_back(static_cast<uint8_t>(NodeUnsigned(source, item, *array->get(i), 255)));
    }
    return out;
  }
  Fail(source, key, "expected a byte (integer), an ASCII string or an array of bytes", &node);
}

size_t ParseOffsetKey(const Source& source, const std::string& key, std::string_view text,
                      size_t limit, const toml::node* where) {
  int base = 10;
  std::string_view digits = text;
  // More than two characters are required, so a bare "0x" stays decimal and fails at the x. A
  // leading zero alone does not mean octal: "010" is 10.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // Eight digits at most keep the value within 32 bits, so the sum below cannot overflow a 64-bit
  // size_t.
  if (digits.empty() || digits.size() > 8) Fail(source, key, "not an offset", where);
  size_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    // HexDigit also accepts a to f, so the base test is what refuses them in a decimal offset.
    if (digit < 0 || digit >= base) {
      Fail(source, key, "not an offset (decimal, or hex with 0x)", where);
    }
    value = value * base + digit;
  }
  if (value >= limit) {
    Fail(source, key, "offset " + Hex3(value) + " beyond the end (size " + Hex3(limit) + ")",
         where);
  }
  return value;
}

void ByteClaims::Claim(const Source& source, const std::string& key, size_t offset, size_t length,
                       const toml::node* where) {
  // Written as a subtraction because offset + length could wrap around; the first test keeps size_
  // - offset from going below zero.
  if (offset > size_ || length > size_ - offset) {
    Fail(source, key,
         std::to_string(length) + " bytes at " + Hex3(offset) + " run past the end (size " +
             Hex3(size_) + ")",
         where);
  }
  // The lowest byte of the new range that an earlier range already holds is the one named.
  const Range* first = nullptr;
  size_t first_byte = 0;
  for (const Range& r : claimed_) {
    // Two ranges overlap when the later of their starts lies inside both. With bytes 4..7 held, a
    // claim of 2..5 gives from = 4, which is below both ends, 6 and 8.
    const size_t from = std::max(offset, r.offset);
    if (from < offset + length && from < r.offset + r.length &&
        (first == nullptr || from < first_byte)) {
      first = &r;
      first_byte = from;
    }
  }
  if (first != nullptr) {
    Fail(source, key, "duplicate: byte " + Hex3(first_byte) + " is also set by " + first->key,
         where);
  }
  claimed_.push_back({offset, length, key});
}

// `claims` must cover no more bytes than `out` has, since its bounds check is the only one on the
// end of a value.
void ApplyByteMap(const Source& source, const std::string& path, const toml::table& table,
                  Bytes& out, ByteClaims& claims, std::string_view skip) {
  for (const auto& [name, node] : table) {
    if (!skip.empty() && name.str() == skip) continue;
    const std::string key = path + "." + std::string(name.str());
    const size_t offset = ParseOffsetKey(source, key, name.str(), out.size(), &node);
    const Bytes bytes = ValueBytes(source, key, node);
    // Has to come before the copy, which would otherwise write past the end or over another key's
    // bytes.
    claims.Claim(source, key, offset, bytes.size(), &node);
    std::copy(bytes.begin(), bytes.end(), out.begin() + offset);
  }
}

// Takes the text with or without braces and writes `guid` only on success.
bool ParseGuidText(std::string_view text, EFI_GUID& guid) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return false;
  uint8_t bytes[16];
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The groups have 8, 4, 4, 4 and 12 digits, all even, so a pair never spans a dash and the
    // last pair ends at index 35.
    const bool dash_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_here) {
      if (text[i] != '-') return false;
      continue;
    }
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[n++] = static_cast<uint8_t>(high * 16 + low);
    ++i;
  }
  // The first three fields are numbers written with the high digits first: "01020304" gives Data1
  // = 0x01020304. The last eight bytes keep the order of the text.
  guid.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
               bytes[3];
  guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::copy(bytes + 8, bytes + 16, guid.Data4);
  return true;
}

EFI_GUID ParseGuid(const Source& source, const std::string& key, const toml::node& node,
                   const std::vector<GuidAlias>& aliases) {
  const std::string text = NodeString(source, key, node);
  // Aliases go first and must match exactly, case included.
  for (const GuidAlias& alias : aliases) {
    if (text == alias.name) return *alias.guid;
  }
  EFI_GUID guid{};
  if (ParseGuidText(text, guid)) return guid;
  std::string known;
  for (const GuidAlias& alias : aliases)
    known += std::string(known.empty() ? "" : ", ") + alias.name;
  Fail(source, key,
       "bad GUID \"" + text + "\": expected {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" +
           (known.empty() ? "" : " or one of " + known),
       &node);
}

// Decodes UTF-8 of one to three bytes into single 16-bit units. For example, C3 A9 gives 0x03 << 6
// | 0x29 = 0x00E9.
std::u16string ParseUcs2Name(const Source& source, const std::string& key, const toml::node& node) {
  const std::string text = NodeString(source, key, node);
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t code = 0;
    size_t extra = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      code = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      code = c & 0x0F, extra = 2;
    } else {
      // Four-byte sequences end here, as their characters need more than 16 bits; so does a
      // continuation byte without a lead byte.
      Fail(source, key, "name must use characters of the basic plane", &node);
    }
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        Fail(source, key, "malformed UTF-8", &node);
      }
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (code == 0) Fail(source, key, "name must not contain a zero character", &node);
    // Surrogate values are not characters, and UTF-8 does not allow them.
    if (code >= 0xD800 && code <= 0xDFFF) Fail(source, key, "malformed UTF-8", &node);
    out.push_back(static_cast<char16_t>(code));
    i += extra + 1;
  }
  if (out.empty()) Fail(source, key, "name must not be empty", &node);
  return out;
}

uint16_t ParseSbsDate(const Source& source, const std::string& key, const toml::node& node) {
  // An integer is taken as the packed word itself, without the checks on year, month and day.
  if (node.is_integer()) return static_cast<uint16_t>(NodeUnsigned(source, key, node, 0xFFFF));
  if (const auto* date = node.as_date()) {
    const toml::date d = date->get();
    return PackDate(source, key, node, d.year, d.month, d.day);
  }
  const std::string text = NodeString(source, key, node);
  unsigned year = 0, month = 0, day = 0;
  char tail = 0;
  if (text.size() != 10 ||
      std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &year, &month, &day, &tail) != 3) {
    Fail(source, key, "date must be \"YYYY-MM-DD\" or the packed word", &node);
  }
  return PackDate(source, key, node, year, month, day);
}

}  // namespace profile
