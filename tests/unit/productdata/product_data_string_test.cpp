// Printable texts of the first block, and hexadecimal text back into bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "productdata/product_data.h"
#include "support/sim_platform.h"

using testing_support::Poke;
using testing_support::SimPlatform;

namespace {

constexpr uint8_t kSentinel = 0xEE;

struct StringCase {
  const char* name;
  uint32_t offset;
  uint32_t maximum;
  std::string flash;  // written at the offset, the rest of the block zero
  // The text without its zero padding; the test adds that up to maximum.
  std::string expected;
};

// The characters run from '!' to 'z' and repeat, so all are printable. Each depends only on its
// index, which makes the 200-character text an exact prefix of the 250-character one.
std::string LongPrintable(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('!' + i % 90));
  return text;
}

// Bytes from 0x80 up and control bytes such as 0x1F are refused, while 0x7F is accepted. One
// refused byte empties the whole text instead of cutting it short, but only if it lies within the
// maximum. Texts with an inner zero give their length, since a plain literal would stop there.
const StringCase kStringCases[] = {
    {"build_id", 0x023, 21, std::string("ABC#DXYZ\0", 9), "ABC#DXYZ"},
    {"control_byte_inside", 0x023, 21, "ABC\n#DXYZ", ""},
    {"first_byte_zero", 0x023, 21, std::string("\0ABC", 4), ""},
    {"byte_7F_is_printable", 0x023, 21,
     "A\x7F"
     "B",
     "A\x7F"
     "B"},
    {"byte_80_is_not", 0x023, 21, "AB\x80", ""},
    {"byte_1F_is_not", 0x023, 21, "AB\x1F", ""},
    {"cut_at_21", 0x023, 21, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU"},
    {"bad_byte_past_the_maximum_is_not_seen", 0x023, 21,
     std::string("ABCDEFGHIJKLMNOPQRSTU\x01", 22), "ABCDEFGHIJKLMNOPQRSTU"},
    {"feature_text_cut_at_200", 0x038, 200, LongPrintable(250), LongPrintable(200)},
};

class ReadProductDataStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(ReadProductDataStringTest, CopiesOnlyPrintableTexts) {
  const StringCase& c = GetParam();
  profile::Profile profile;
  profile.product_data_first.assign(4096, 0);
  Poke(profile.product_data_first, c.offset, c.flash);
  SimPlatform platform(profile);

  // Eight guard bytes follow the permitted length.
  std::vector<uint8_t> buffer(c.maximum + 8, kSentinel);
  ReadProductDataString(c.offset, buffer.data(), c.maximum);

  // The unused part must be zeroed. A text of full length, such as 21 characters in 21 bytes,
  // leaves no room for a terminator.
  std::string expected = c.expected + std::string(c.maximum - c.expected.size(), '\0');
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.maximum), expected);
  for (size_t i = c.maximum; i < buffer.size(); ++i) {
    ASSERT_EQ(buffer[i], kSentinel) << "wrote past the maximum at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadProductDataStringTest, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadProductDataString, ErasedFlashReadsEmpty) {
  profile::Profile profile;
  SimPlatform platform(profile);
  std::vector<uint8_t> buffer(21, kSentinel);
  ReadProductDataString(0x023, buffer.data(), 21);
  // 0xFF is not printable, so the result is the empty text, with the sentinels replaced by zeros.
  EXPECT_EQ(buffer, std::vector<uint8_t>(21, 0));
}

struct HexCase {
  const char* text;
  uint8_t expected;
};

TEST(HexTextToByte, ReadsAtMostTwoDigits) {
  // Reading stops at the first character that is not a hex digit. One digit is the value itself
  // and is not shifted, so "4G" gives 0x04; "G4" and " 1" give 0 because nothing is skipped. A
  // third digit is ignored.
  const HexCase cases[] = {{"F", 0x0F},  {"46", 0x46}, {"", 0x00},    {"4G", 0x04}, {"ab", 0xAB},
                           {"fF", 0xFF}, {"G4", 0x00}, {"123", 0x12}, {"9", 0x09},  {" 1", 0x00}};
  for (const HexCase& c : cases) {
    EXPECT_EQ(HexTextToByte(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(HexTextToByte, StopsAtTheTerminator) {
  // Only the first byte of this buffer is part of the text; nothing after the zero may count.
  const char text[] = {'7', '\0', 'F'};
  // Reading on past the zero to the 'F' would give 0x7F.
  EXPECT_EQ(HexTextToByte(text), 0x07);
}

}  // namespace
