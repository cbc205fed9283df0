// A small reader of AML Field declarations: for every Field op (5B 81) whose operation region is
// a given name, the named fields of its field list with their bit offsets and widths, as a
// control method sees them. Reserved fields (what ASL's Offset() compiles to) move the position;
// access fields do not. Every read is bounded by the table, and a Field op of the region that
// does not parse throws, so that a test never reads half a declaration as a whole one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace amltest {

struct AmlField {
  std::string name;
  uint64_t bit_offset;
  uint64_t bit_width;
};

class AmlCursor {
 public:
  AmlCursor(std::span<const uint8_t> bytes, size_t at, size_t end)
      : bytes_(bytes), at_(at), end_(end) {}

  size_t at() const { return at_; }
  bool AtEnd() const { return at_ >= end_; }
  std::optional<uint8_t> Peek() const {
    return at_ < end_ ? std::optional<uint8_t>(bytes_[at_]) : std::nullopt;
  }
  bool Skip(size_t n) {
    if (end_ - at_ < n) return false;
    at_ += n;
    return true;
  }
  std::optional<uint8_t> Byte() {
    auto b = Peek();
    if (b) ++at_;
    return b;
  }

  // PkgLength: the lead byte's top two bits count the bytes that follow; with none, its low six
  // bits are the length, otherwise its low nibble is bits 0 to 3 and the bytes follow above it.
  std::optional<uint64_t> PackageLength() {
    auto lead = Byte();
    if (!lead) return std::nullopt;
    const unsigned follow = *lead >> 6;
    if (follow == 0) return *lead & 0x3F;
    uint64_t length = *lead & 0x0F;
    for (unsigned i = 0; i < follow; ++i) {
      auto b = Byte();
      if (!b) return std::nullopt;
      length |= uint64_t{*b} << (4 + 8 * i);
    }
    return length;
  }

  std::optional<std::string> NameSeg() {
    if (end_ - at_ < 4 || !IsLeadChar(bytes_[at_])) return std::nullopt;
    std::string seg(reinterpret_cast<const char*>(&bytes_[at_]), 4);
    at_ += 4;
    return seg;
  }

  // A NameString: root or parent prefixes, then one, two or a counted run of NameSegs (or the
  // null name). Gives the last segment, which is what names the object in its scope.
  std::optional<std::string> NameStringLastSeg() {
    while (Peek() == 0x5C || Peek() == 0x5E) ++at_;
    auto first = Peek();
    if (!first) return std::nullopt;
    unsigned count = 1;
    if (*first == 0x00) {
      ++at_;
      return std::string();
    }
    if (*first == 0x2E) {
      ++at_;
      count = 2;
    } else if (*first == 0x2F) {
      ++at_;
      auto n = Byte();
      if (!n || *n == 0) return std::nullopt;
      count = *n;
    }
    std::optional<std::string> seg;
    for (unsigned i = 0; i < count; ++i) {
      seg = NameSeg();
      if (!seg) return std::nullopt;
    }
    return seg;
  }

 private:
  static bool IsLeadChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || c == '_'; }

  std::span<const uint8_t> bytes_;
  size_t at_;
  size_t end_;
};

// The field list of one Field op, from after its flags byte to the end of its package.
inline std::vector<AmlField> ReadFieldList(AmlCursor& list, const std::string& where) {
  std::vector<AmlField> fields;
  uint64_t position = 0;
  auto fail = [&](const char* what) {
    throw std::runtime_error(where + ": " + what + " at byte " + std::to_string(list.at()));
  };
  while (!list.AtEnd()) {
    const uint8_t op = *list.Peek();
    if (op == 0x00) {  // ReservedField: skip that many bits
      list.Skip(1);
      auto bits = list.PackageLength();
      if (!bits) fail("reserved field cut short");
      position += *bits;
    } else if (op == 0x01) {  // AccessField: access type, access attribute
      if (!list.Skip(3)) fail("access field cut short");
    } else if (op == 0x03) {  // ExtendedAccessField: type, attribute, length
      if (!list.Skip(4)) fail("extended access field cut short");
    } else if (auto name = list.NameSeg()) {
      auto bits = list.PackageLength();
      if (!bits) fail("named field cut short");
      fields.push_back({*name, position, *bits});
      position += *bits;
    } else {
      fail("unknown field list element");  // ConnectField among them: not read here
    }
  }
  return fields;
}

// The named fields of every Field declaration on `region` in the AML of a DSDT or SSDT (after
// its 36-byte header), in the order they are declared.
inline std::vector<AmlField> FieldsOfRegion(std::span<const uint8_t> table,
                                            std::string_view region) {
  constexpr size_t kHeaderSize = 36;
  std::vector<AmlField> fields;
  for (size_t i = kHeaderSize; i + 1 < table.size(); ++i) {
    if (table[i] != 0x5B || table[i + 1] != 0x81) continue;
    AmlCursor op(table, i + 2, table.size());
    const size_t package_start = op.at();
    auto length = op.PackageLength();
    if (!length || *length > table.size() - package_start) continue;  // not a Field op
    const size_t package_end = package_start + *length;
    AmlCursor body(table, op.at(), package_end);
    auto name = body.NameStringLastSeg();
    if (!name || *name != region) continue;
    const std::string where = "Field (" + std::string(region) + ") at byte " + std::to_string(i);
    if (!body.Skip(1)) throw std::runtime_error(where + ": no field flags");
    std::vector<AmlField> list = ReadFieldList(body, where);
    fields.insert(fields.end(), list.begin(), list.end());
    i = package_end - 1;
  }
  return fields;
}

}  // namespace amltest
