// Product-data fields read from the simulated flash: every field of the table, the composite
// version text, unknown identifiers and erased flash.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "productdata/product_data.h"
#include "support/sim_platform.h"

using testing_support::Poke;
using testing_support::SimPlatform;

namespace {

// A field that wrote a raw 0xEE would look untouched. The uuid case does contain that byte, but it
// is written as the text "EE".
constexpr uint8_t kSentinel = 0xEE;
// Twice the longest expected text, 32 characters, so that an overrun lands inside the buffer where
// it can be seen.
constexpr size_t kBufferSize = 64;

// One piece of flash content. The offset counts from the start of the chosen block, and bytes may
// hold zeros because a std::string carries its length.
struct FlashPoke {
  bool first_block;
  size_t offset;
  std::string bytes;
};

struct FieldCase {
  const char* name;
  ProductDataFieldId field;
  std::vector<FlashPoke> pokes;
  // Exactly the characters written. The test uses its length as the field's width, so a terminator
  // does not belong here.
  std::string expected;
};

// Bytes that are not poked read as zero, so a case lists only what matters to it, and a digit made
// from an unlisted byte comes out as '0'.
profile::Profile ZeroFlashProfile(const std::vector<FlashPoke>& pokes) {
  profile::Profile profile;
  profile.product_data_first.assign(4096, 0);
  profile.product_data_second.assign(4096, 0);
  for (const FlashPoke& poke : pokes) {
    // The conditional picks one of the two vectors itself and not a copy, so the poke lands in the
    // profile that is returned.
    Poke(poke.first_block ? profile.product_data_first : profile.product_data_second, poke.offset,
         poke.bytes);
  }
  return profile;
}

// The field read into a sentinel-filled buffer: the bytes it wrote, and whether anything past
// them changed.
std::vector<uint8_t> ReadField(ProductDataFieldId field) {
  // The whole buffer is handed back so that one read can be checked both for its text and for
  // bytes changed after it. A SimPlatform must exist at the time of the call.
  std::vector<uint8_t> buffer(kBufferSize, kSentinel);
  ReadProductDataField(field, buffer.data());
  return buffer;
}

// The length must not exceed the buffer's size, since the end iterator is not checked.
std::string Written(const std::vector<uint8_t>& buffer, size_t length) {
  return std::string(buffer.begin(), buffer.begin() + length);
}

// With from at 0 this asks whether the call wrote nothing at all.
bool UntouchedFrom(const std::vector<uint8_t>& buffer, size_t from) {
  for (size_t i = from; i < buffer.size(); ++i) {
    if (buffer[i] != kSentinel) return false;
  }
  return true;
}

// Builds raw flash bytes from numbers. Zeros are kept, and there are no hex escapes that could
// swallow a letter following them.
std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text.push_back(static_cast<char>(value));
  return text;
}

// Fields come in three forms: characters copied as they are, bytes written as two uppercase hex
// digits, and a single digit made from part of a byte. The low nibble is the usual digit source
// (0x5C gives "C"), while field 25 takes the high one (0x21 gives "2"). Field 19 joins bit 0 of
// three bytes: 0x0FD and 0x0F6 together give 5, and 0x0F7 adds 2 to make 7. With 0xFE in all three
// it is 0, so the other bits do not count. The uuid appears in storage order, without swapped
// groups.
const FieldCase kFieldCases[] = {
    {"serial", 0, {{false, 0x000, "SN12345678"}}, "SN12345678"},
    {"product name",
     1,
     {{false, 0x0D2, "Notebook 15 Pro Model 7E51 Black"}},
     "Notebook 15 Pro Model 7E51 Black"},
    {"field 2", 2, {{false, 0x098, "ABCDEFGH"}}, "ABCDEFGH"},
    {"uuid",
     3,
     {{false, 0x0A0,
       Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
              0xEE, 0xFF})}},
     "00112233445566778899AABBCCDDEEFF"},
    {"sku", 4, {{false, 0x0C4, "ABCDEFGH#AB2XY"}}, "ABCDEFGH#AB2XY"},
    {"localization", 5, {{false, 0x094, "UUZ"}}, "UUZ"},
    {"field 6", 6, {{false, 0x020, "123456"}}, "123456"},
    {"field 8", 8, {{false, 0x087, "AB"}}, "AB"},
    {"raw byte letter", 16, {{false, 0x08F, "A"}}, "A"},
    {"raw byte control", 16, {{false, 0x08F, Bytes({0x07})}}, Bytes({0x07})},
    {"characteristics byte", 17, {{false, 0x0F8, Bytes({0x4D})}}, "4D"},
    {"characteristics uppercase", 17, {{false, 0x0F8, Bytes({0xab})}}, "AB"},
    {"firmware bits 5", 19, {{false, 0x0FD, Bytes({0x21})}, {false, 0x0F6, Bytes({0x01})}}, "5"},
    {"firmware bits 7",
     19,
     {{false, 0x0FD, Bytes({0x01})}, {false, 0x0F7, Bytes({0x03})}, {false, 0x0F6, Bytes({0xFF})}},
     "7"},
    {"firmware bits only bit 0",
     19,
     {{false, 0x0FD, Bytes({0xFE})}, {false, 0x0F7, Bytes({0xFE})}, {false, 0x0F6, Bytes({0xFE})}},
     "0"},
    {"enclosure byte", 20, {{false, 0x0FA, Bytes({0x07})}}, "07"},
    {"enclosure nibble", 21, {{false, 0x0FB, Bytes({0x5C})}}, "C"},
    {"field 22", 22, {{false, 0x08C, Bytes({0xA1})}}, "1"},
    {"field 23", 23, {{false, 0x08D, Bytes({0x3F})}}, "F"},
    {"field 24", 24, {{false, 0x08E, Bytes({0x03})}}, "3"},
    {"high nibble", 25, {{false, 0x0FD, Bytes({0x21})}}, "2"},
    {"generation", 26, {{false, 0x089, "130"}}, "130"},
    {"field 27", 27, {{false, 0x0F4, Bytes({0x72})}}, "2"},
    {"first block pair", 29, {{true, 0x000, Bytes({0x12, 0xAB})}}, "12AB"},
    {"first block byte 2", 30, {{true, 0x002, Bytes({0x3C})}}, "3C"},
    {"first block byte 3", 31, {{true, 0x003, Bytes({0x09})}}, "09"},
    {"asset tag", 32, {{false, 0x0B0, "ASSET-TAG-0123456789"}}, "ASSET-TAG-0123456789"},
    {"baseboard serial", 33, {{false, 0x070, "BOARD-SERIAL-000001"}}, "BOARD-SERIAL-000001"},
    {"field 35", 35, {{false, 0x028, "Q"}}, "Q"},
    {"field 36", 36, {{false, 0x029, Bytes({0x04})}}, "4"},
    {"field 37", 37, {{false, 0x027, Bytes({0xE5})}}, "5"},
    {"field 38", 38, {{false, 0x030, Bytes({0x0D})}}, "D"},
};

class FieldTableTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTableTest, WritesExactlyTheFieldsCharacters) {
  const FieldCase& c = GetParam();
  SimPlatform platform(ZeroFlashProfile(c.pokes));
  std::vector<uint8_t> buffer = ReadField(c.field);
  EXPECT_EQ(Written(buffer, c.expected.size()), c.expected);
  // This also catches a terminating zero, which would change the first byte after the text.
  EXPECT_TRUE(UntouchedFrom(buffer, c.expected.size())) << "wrote past the field";
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldTableTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) {
                           // The case names contain spaces, which GoogleTest does not accept, so
                           // "firmware bits 5" becomes "firmware_bits_5". Two names that differ
                           // only in punctuation would collide.
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // isalnum is undefined for negative values, which a plain char can
                             // hold.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(ProductDataField, UnknownIdentifiersWriteNothing) {
  profile::Profile profile;  // erased flash: a field that wrote anything would show 0xFF or 'F'
  SimPlatform platform(profile);
  for (ProductDataFieldId field :
       {9, 10, 11, 12, 13, 14, 15, 18, 28, 34, 39, 40, 41, 100, 0xFFFF}) {
    // Each identifier gets a fresh buffer, so one that writes cannot affect the check of the next.
    EXPECT_TRUE(UntouchedFrom(ReadField(field), 0)) << "field " << field;
  }
}

TEST(ProductDataField, LeavesTheTailOfALongerTextInPlace) {
  SimPlatform platform(ZeroFlashProfile({{false, 0x094, "UUZ"}}));
  char buffer[] = "previous text";
  ReadProductDataField(5, reinterpret_cast<UINT8*>(buffer));
  // Only three characters are replaced and no terminator is added, so "pre" becomes "UUZ" and the
  // rest stays. A caller who wants a C string must end it itself.
  EXPECT_STREQ(buffer, "UUZvious text");
}

TEST(ProductDataField, ErasedFlashPassesThrough) {
  profile::Profile profile;
  SimPlatform platform(profile);
  platform.machine().flash().SetReadsErased(true);
  // Sixteen bytes of 0xFF become 32 hex digits, while the serial below passes its ten bytes
  // through unconverted and the nibble field gives one digit.
  EXPECT_EQ(Written(ReadField(3), 32), std::string(32, 'F'));
  EXPECT_EQ(Written(ReadField(0), 10), std::string(10, '\xFF'));
  EXPECT_EQ(Written(ReadField(21), 1), "F");
}

TEST(ProductDataField, ReadsTheFlashAnewOnEveryCall) {
  SimPlatform platform(ZeroFlashProfile({{false, 0x094, "UUZ"}}));
  EXPECT_EQ(Written(ReadField(5), 3), "UUZ");
  // Changed between two reads on the same platform; a value kept from the first call would return
  // "UUZ" again.
  platform.machine().flash().SetReadsErased(true);
  EXPECT_EQ(Written(ReadField(5), 3), "\xFF\xFF\xFF");
}

// Version text (field 7).

std::string VersionText(const std::vector<FlashPoke>& pokes) {
  // The platform lives only for this call, and the result is a copy that outlasts it. Bytes
  // written past 25 characters are not looked at here.
  SimPlatform platform(ZeroFlashProfile(pokes));
  return Written(ReadField(7), 25);
}

// The check characters make the byte sum of the other 23 characters plus the value they spell
// a multiple of 256.
bool CheckCharactersBalance(const std::string& text) {
  // For the text "AB3C120C4D250751032210340" the other 23 characters add up to 1220, and "3C"
  // spells 60. Together they make 1280, which is 5 times 256.
  unsigned sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != 2 && i != 3) sum += static_cast<uint8_t>(text[i]);
  }
  // Positions 2 and 3 are read as one hex number. If they do not start with a hex digit, stoul
  // throws and the test fails that way.
  unsigned check = std::stoul(text.substr(2, 2), nullptr, 16);
  return (sum + check) % 256 == 0;
}

TEST(VersionText, BuildsTheDocumentedExample) {
  std::string text = VersionText({{false, 0x087, "AB"},
                                  {false, 0x089, "120"},
                                  {false, 0x08F, Bytes({0x03})},
                                  {false, 0x028, Bytes({0x01})},
                                  {false, 0x0F8, Bytes({0x4D})},
                                  {false, 0x0F9, Bytes({0x02})},
                                  {false, 0x0FD, Bytes({0x21})},
                                  {false, 0x0F6, Bytes({0x01})},
                                  {false, 0x0FA, Bytes({0x07})},
                                  {false, 0x0FB, Bytes({0x05})},
                                  {false, 0x08C, Bytes({0x01})},
                                  {false, 0x08E, Bytes({0x03})},
                                  {false, 0x0F4, Bytes({0x02})},
                                  {false, 0x086, Bytes({0x01})},
                                  {false, 0x027, Bytes({0x05})},
                                  {false, 0x0F2, Bytes({0x01})},
                                  {false, 0x029, Bytes({0x04})}});
  // Position 7 is 'C': 0x08F = 3 gives 8 and bit 0 of 0x028 adds 4. Position 22 is '3': a nonzero
  // 0x027 gives 2 and a nonzero 0x0F2 gives 1. Position 16 is '0' because nothing was poked at
  // 0x08D.
  EXPECT_EQ(text, "AB3C120C4D250751032210340");
  EXPECT_TRUE(CheckCharactersBalance(text));
}

TEST(VersionText, ErasedFlash) {
  profile::Profile profile;
  SimPlatform platform(profile);
  std::string text = Written(ReadField(7), 25);
  // 0x08F = 0xFF: d = 0xFE, so bit 3 set and bit 0 clear; bytes 0x028 and 0x084 add bits 2, 1.
  EXPECT_EQ(text.substr(0, 2), "\xFF\xFF");
  EXPECT_EQ(text.substr(4, 3), "\xFF\xFF\xFF");
  // Most digits saturate at 'F', but the two '7's, at positions 11 and 22, are each built from
  // three yes-or-no bits and can go no higher. The check characters at 2 and 3 are left to the
  // balance test.
  EXPECT_EQ(text.substr(7), "EFFF7FFFFFFFFFF7FF");
  EXPECT_TRUE(CheckCharactersBalance(text));
}

// Shared by the two suites below; each looks at a different position of the version text, and
// expected is the digit there.
struct DigitCase {
  const char* name;
  std::vector<FlashPoke> pokes;
  char expected;
};

class RevisionDigitTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(RevisionDigitTest, Position7) {
  std::string text = VersionText(GetParam().pokes);
  EXPECT_EQ(text[7], GetParam().expected);
  // A changed digit changes the byte sum, so the check characters have to follow it in each case.
  EXPECT_TRUE(CheckCharactersBalance(text));
}

// d is the value at 0x08F minus 1, or 0 when the low bits are clear, as with 0x08. Bit 1 of d is
// worth 8 in the digit and bit 0 is worth 1: revision 3 gives d = 2 and '8', revision 4 gives d =
// 3 and '9'. Bit 0 of 0x028 adds 4 and bit 0 of 0x084 adds 2; their other bits are ignored, as the
// 0xFE case shows.
INSTANTIATE_TEST_SUITE_P(
    VersionText, RevisionDigitTest,
    ::testing::Values(DigitCase{"low_bits_clear_gives_d_0", {{false, 0x08F, Bytes({0x08})}}, '0'},
                      DigitCase{"revision_3_gives_d_2", {{false, 0x08F, Bytes({0x03})}}, '8'},
                      DigitCase{"revision_2_gives_d_1", {{false, 0x08F, Bytes({0x02})}}, '1'},
                      DigitCase{"revision_4_gives_d_3", {{false, 0x08F, Bytes({0x04})}}, '9'},
                      DigitCase{"byte_028_bit_0", {{false, 0x028, Bytes({0x03})}}, '4'},
                      DigitCase{"byte_084_bit_0", {{false, 0x084, Bytes({0xFF})}}, '2'},
                      DigitCase{"only_bit_0_of_028_and_084",
                                {{false, 0x028, Bytes({0xFE})}, {false, 0x084, Bytes({0xFE})}},
                                '0'}),
    [](const auto& info) { return std::string(info.param.name); });

class PresenceDigitTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(PresenceDigitTest, Position22) {
  std::string text = VersionText(GetParam().pokes);
  EXPECT_EQ(text[22], GetParam().expected);
  EXPECT_TRUE(CheckCharactersBalance(text));
}

// Here a byte counts through bits other than bit 0, unlike 0x028 and 0x084 above: 0x80 at 0x031
// gives 4, and 0x10 at 0x027 gives 2 although its low nibble is zero. 0x0F2 adds 1, so all three
// make 7.
INSTANTIATE_TEST_SUITE_P(
    VersionText, PresenceDigitTest,
    ::testing::Values(DigitCase{"none", {}, '0'},
                      DigitCase{"byte_031", {{false, 0x031, Bytes({0x80})}}, '4'},
                      DigitCase{"byte_027", {{false, 0x027, Bytes({0x10})}}, '2'},
                      DigitCase{"byte_0F2", {{false, 0x0F2, Bytes({0xFF})}}, '1'},
                      DigitCase{"all_three",
                                {{false, 0x031, Bytes({0x01})},
                                 {false, 0x027, Bytes({0x02})},
                                 {false, 0x0F2, Bytes({0x40})}},
                                '7'}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
