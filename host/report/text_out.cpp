#include "report/text_out.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace sim {
namespace {

// Beyond this a duration goes to printf: from here on a double no longer holds the nanoseconds
// so far from a rounding boundary that its quotient must fall on the same side.
constexpr uint64_t kExactDurationNs = 1'000'000'000'000'000;

// `ns` in units of `unit` nanoseconds to three decimals, then `suffix`: "25.544 ms". Exact when
// `ns` is not half-way between two thousandths of the unit and below kExactDurationNs; printf
// writes the rest from the quotient's double, as it always has.
char* PutThousandths(char* at, uint64_t ns, uint64_t unit, const char* suffix) {
  const uint64_t step = unit / 1000;
  if (ns % step == step / 2 || ns >= kExactDurationNs) {
    const int n = std::snprintf(at, kDurationRoom, "%.3f%s",
                                static_cast<double>(ns) / static_cast<double>(unit), suffix);
    return at + std::clamp(n, 0, static_cast<int>(kDurationRoom) - 1);
  }
  const uint64_t thousandths = (ns + step / 2) / step;
  at = PutDecimal(at, thousandths / 1000);
  const auto fraction = static_cast<unsigned>(thousandths % 1000);
  *at++ = '.';
  *at++ = static_cast<char>('0' + fraction / 100);
  *at++ = static_cast<char>('0' + fraction / 10 % 10);
  *at++ = static_cast<char>('0' + fraction % 10);
  return PutText(at, suffix);
}

}  // namespace

char* PutCount(char* at, uint64_t n) {
  char digits[kDecimalRoom];
  const size_t size = static_cast<size_t>(PutDecimal(digits, n) - digits);
  for (size_t i = 0; i < size; ++i) {
    if (i > 0 && (size - i) % 3 == 0) *at++ = ',';
    *at++ = digits[i];
  }
  return at;
}

char* PutDuration(char* at, uint64_t ns) {
  if (ns < 1'000'000) return PutText(PutDecimal(at, (ns + 500) / 1000), " us");
  if (ns < 1'000'000'000) return PutThousandths(at, ns, 1'000'000, " ms");
  return PutThousandths(at, ns, 1'000'000'000, " s");
}

TextOut& TextOut::operator<<(AsPrintable p) {
  char* out = Room(p.size);
  for (size_t i = 0; i < p.size; ++i) out[i] = PrintableChar(p.data[i]);
  used_ += p.size;
  return *this;
}

void TextOut::Insert(size_t at, std::string_view text) {
  if (text.empty()) return;
  at = std::min(at, used_);
  char* const data = Room(text.size()) - used_;
  std::memmove(data + at + text.size(), data + at, used_ - at);
  std::memcpy(data + at, text.data(), text.size());
  used_ += text.size();
}

void TextOut::Grow(size_t bytes) {
  constexpr size_t kFirstRoom = 256;
  const size_t room = std::max({used_ + bytes, 2 * room_, kFirstRoom});
  auto data = std::make_unique_for_overwrite<char[]>(room);
  if (used_ > 0) std::memcpy(data.get(), data_.get(), used_);
  data_ = std::move(data);
  room_ = room;
}

}  // namespace sim
