// The text report written straight into one buffer: each piece is appended through a cursor
// into room made ahead, numbers are formatted in place, and nothing goes through a stream or a
// temporary string. Its numbers read as the stream and printf forms they replace would write them.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "boot/hex_text.h"

namespace sim {

// Numbers written at `at`, into room the caller has made: each returns the end of its text.
constexpr size_t kDecimalRoom = 20;              // the digits of any 64-bit value, or a sign and 19
constexpr size_t kCountRoom = kDecimalRoom + 6;  // and a comma each three digits
constexpr size_t kDurationRoom = 48;             // the longest "%.3f s" and its terminator
template <std::integral Integer>
char* PutDecimal(char* at, Integer value) {
  return std::to_chars(at, at + kDecimalRoom, value).ptr;
}
// A count with thousands separated: 9,830,400.
char* PutCount(char* at, uint64_t n);
// A duration as a person reads it: "0 us", "387 us", "25.544 ms", "9.830 s" (microseconds
// rounded half up; milliseconds and seconds to three decimals, as printf's "%.3f" rounds them).
char* PutDuration(char* at, uint64_t ns);
inline char* PutText(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());  // an empty view may hold null
  return at + text.size();
}

// The pieces a line is written with, beside text, characters and decimal integers.
struct InHex {  // "0x" and at least `digits` upper-case digits (HexByte's text)
  InHex(uint64_t value, int digits = 2) : value(value), digits(digits) {}
  uint64_t value;
  int digits;
};
struct InHexBytes {  // two upper-case digits a byte, no separator (Hex's text)
  const uint8_t* data;
  size_t size;
};
struct AsDuration {
  uint64_t ns;
};
struct AsCount {
  uint64_t n;
};
struct AsPlural {  // "1 transaction", "2 transactions", "1,024 bytes"
  uint64_t n;
  std::string_view one, many;
};
struct InQuotes {  // a machine text between double quotes, as it is
  std::string_view text;
};
struct AsPrintable {  // bytes as a dump's ASCII column shows them
  const uint8_t* data;
  size_t size;
};
struct Spaces {
  size_t n;
};

// Text appended into a buffer of its own, which is not cleared before it is written (so no byte
// of room is written twice) and grows by doubling.
class TextOut {
 public:
  // `room`: the bytes the text is expected to take; it grows beyond them if it must.
  explicit TextOut(size_t room = 0) { Grow(room); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Bytes written so far.
  size_t Size() const { return used_; }
  // The text written so far.
  std::string_view Text() const { return {data_.get(), used_}; }

  TextOut& operator<<(std::string_view text) {
    Put(text.data(), text.size());
    return *this;
  }
  TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
  TextOut& operator<<(char c) {
    *Room(1) = c;
    ++used_;
    return *this;
  }
  // Decimal, as a stream writes an integer. A byte or a bool would be a character or 0/1 in a
  // stream: say which is meant (int{b}, a text) instead.
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char> &&
           !std::same_as<Integer, signed char> && !std::same_as<Integer, unsigned char>) TextOut&
  operator<<(Integer value) {
    Advance(PutDecimal(Room(kDecimalRoom), value));
    return *this;
  }
  TextOut& operator<<(bool) = delete;
  TextOut& operator<<(signed char) = delete;
  TextOut& operator<<(unsigned char) = delete;
  TextOut& operator<<(InHex hex) {
    Advance(PutHexNumber(Room(kHexNumberRoom), hex.value, hex.digits));
    return *this;
  }
  TextOut& operator<<(InHexBytes hex) {
    Advance(PutHex(Room(2 * hex.size), hex.data, hex.size));
    return *this;
  }
  TextOut& operator<<(AsDuration d) {
    Advance(PutDuration(Room(kDurationRoom), d.ns));
    return *this;
  }
  TextOut& operator<<(AsCount c) {
    Advance(PutCount(Room(kCountRoom), c.n));
    return *this;
  }
  TextOut& operator<<(AsPlural p) {
    return *this << AsCount{p.n} << ' ' << (p.n == 1 ? p.one : p.many);
  }
  TextOut& operator<<(InQuotes q) { return *this << '"' << q.text << '"'; }
  TextOut& operator<<(AsPrintable p);
  TextOut& operator<<(Spaces s) {
    std::memset(Room(s.n), ' ', s.n);
    used_ += s.n;
    return *this;
  }

  // Writes `text` at `at` (at most Size()), moving what follows it along.
  void Insert(size_t at, std::string_view text);

  // The text is written through a cursor into room made ahead: Room(n) makes sure that n more
  // bytes fit after what is written, and returns where they go; Advance(end) takes the bytes up
  // to `end` as written.
  char* Room(size_t bytes) {
    if (room_ - used_ < bytes) Grow(bytes);
    return data_.get() + used_;
  }
  void Advance(char* end) { used_ = static_cast<size_t>(end - data_.get()); }
  // The written text, for a table that widens its cells in place.
  char* Data() { return data_.get(); }

 private:
  // Makes room for `bytes` more.
  void Grow(size_t bytes);
  void Put(const char* bytes, size_t count) {
    if (count == 0) return;  // an empty view may hold null, which memcpy must not be given
    std::memcpy(Room(count), bytes, count);
    used_ += count;
  }

  std::unique_ptr<char[]> data_;
  size_t used_ = 0;  // bytes of data_ written
  size_t room_ = 0;  // bytes data_ holds
};

}  // namespace sim
