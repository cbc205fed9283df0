// Narrow and wide string routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/memory.h"

namespace {

// The result is the byte difference itself, not just its sign. "\x80" against "\x7F" is -128 - 127
// = -255; unsigned bytes would give 1.
TEST(AsciiStrCmp, SignedDifferenceAtTheStoppingPoint) {
  struct {
    const char* First;
    const char* Second;
    INT32 Expected;
  } const Cases[] = {
      {"abc", "abd", -1},  {"abc", "ab", 99},  // "c" against the terminator
      {"ab", "abc", -99},  {"", "", 0},
      {"same", "same", 0}, {"\x80", "\x7F", -255},  // bytes taken as signed
      {"b", "a", 1},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(AsciiStrCmp(Case.First, Case.Second), Case.Expected)
        << Case.First << " / " << Case.Second;
  }
}

TEST(AsciiStrUpr, ChangesOnlyLowerCaseLettersInPlace) {
  struct {
    const char* Input;
    const char* Expected;
  } const Cases[] = {
      {"ab1z{", "AB1Z{"},
      {"`az{@AZ[", "`AZ{@AZ["},  // the neighbours of both letter ranges stay
      {"\xE1\xFA\x80x", "\xE1\xFA\x80X"},
      {"", ""},
  };
  for (const auto& Case : Cases) {
    // String literals must not be modified, so the routine works on a copy.
    char Text[16];
    std::strcpy(Text, Case.Input);
    EXPECT_EQ(AsciiStrUpr(Text), Text);
    EXPECT_STREQ(Text, Case.Expected);
  }
}

TEST(AsciiStrLen, CountsBytesBeforeTheTerminator) {
  EXPECT_EQ(AsciiStrLen(""), 0u);
  EXPECT_EQ(AsciiStrLen("abc"), 3u);
  // The literal holds more bytes after its embedded zero, and they must not count.
  EXPECT_EQ(AsciiStrLen("ab\0cd"), 2u);
}

TEST(AsciiStrCpy, CopiesThroughTheTerminatorOnly) {
  char Buffer[8];
  std::memset(Buffer, 'x', sizeof(Buffer));
  EXPECT_EQ(AsciiStrCpy(Buffer, "abc"), Buffer);
  // Both strings get an explicit length of 8, so the comparison continues past the zero byte and
  // covers the four bytes that must stay "x".
  EXPECT_EQ(std::string(Buffer, sizeof(Buffer)), std::string("abc\0xxxx", 8));
}

// In memory u'S' is 0x0053 and contains a zero byte, so a copy that stopped at a zero byte instead
// of a zero unit would end too early.
TEST(StrCpy, CopiesUnitsThroughTheZeroUnitOnly) {
  CHAR16 Buffer[6];
  for (CHAR16& Unit : Buffer) {
    Unit = u'x';
  }
  EXPECT_EQ(StrCpy(Buffer, u"S\u0130p"), Buffer);
  EXPECT_EQ(std::u16string(Buffer, 6), std::u16string(u"S\u0130p\0xx", 6));
}

}  // namespace
