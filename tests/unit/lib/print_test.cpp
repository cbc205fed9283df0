// The formatter: size rule, directives, padding, GUIDs, status codes and malformed formats.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/print.h"

namespace {

// Leaves room behind the longest expected text, the 36-character GUID, so Check still has bytes 37
// to 127 to inspect.
constexpr size_t kCapacity = 128;
// Not zero, so a text that lacks its zero byte runs on into the fill and no longer equals the
// expected string.
constexpr CHAR8 kUntouched = '\x5A';

// The first three fields print as numbers, highest digit first, and the eight bytes print in array
// order with a dash after the second: 0x87, 0xA8 become "87a8-".
const EFI_GUID kGuid = {
    0x7CE88FB3, 0x4BD7, 0x4679, {0x87, 0xA8, 0xA8, 0xD8, 0xDE, 0xE5, 0x0D, 0x2B}};
// Each field is smaller than its printed width, so lost leading zeros would show: 1 must give
// "00000001" and the byte 10 must give "0a".
const EFI_GUID kSmallGuid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

struct FormatCase {
  const char* What;
  UINTN Size;  // 0: no limit
  // Hides the argument types of a case, so that cases with different argument lists fit in one
  // vector.
  std::function<INTN(CHAR8* Buffer, UINTN Size)> Print;
  // Held without the zero byte; its length doubles as the expected return value.
  std::string Expected;
};

// Runs one case and checks the text, the count and that nothing past the text's zero byte was
// touched.
void Check(const FormatCase& Case) {
  std::vector<CHAR8> Buffer(kCapacity, kUntouched);
  INTN Written = Case.Print(Buffer.data(), Case.Size);
  // The count covers the characters stored, not the length the full text would have had: "abcdef"
  // at size 4 returns 3, where snprintf would return 6.
  EXPECT_EQ(Written, (INTN)Case.Expected.size()) << Case.What;
  EXPECT_EQ(std::string(Buffer.data()), Case.Expected) << Case.What;
  // Starts one past the zero byte. For "abc" the zero byte is at 3 and the scan runs from 4 to
  // 127.
  for (size_t Index = Case.Expected.size() + 1; Index < kCapacity; Index++) {
    ASSERT_EQ(Buffer[Index], kUntouched) << Case.What << ": byte " << Index;
  }
}

// A format case: PrintToBuffer with the given size and arguments.
template <typename... Args>
FormatCase Case(const char* What, UINTN Size, const char* Format, const std::string& Expected,
                Args... Arguments) {
  // The closure runs later, in Check, so it captures by copy. Pointers are copied as pointers,
  // which means the format text and objects such as kGuid must still exist then. Argument types
  // are deduced and kept, so a 64-bit directive needs a 64-bit argument at the call, hence the
  // casts and suffixes in the tables.
  return {What, Size,
          [=](CHAR8* Buffer, UINTN BufferSize) {
            return PrintToBuffer(Buffer, BufferSize, Format, Arguments...);
          },
          Expected};
}

// The size includes the zero byte, and the cut falls on single characters even inside an
// expansion. "%9d" of 7 at size 4 keeps three of the eight blanks and never reaches the digit;
// "<%g>" at size 12 keeps "<", eight digits, a dash and one more digit.
TEST(PrintToBuffer, SizeRule) {
  const std::vector<FormatCase> Cases = {
      Case("size 4 keeps 3 characters", 4, "abcdef", "abc"),
      Case("size 1 gives the empty text", 1, "abcdef", ""),
      Case("size 0 has no limit", 0, "abcdef", "abcdef"),
      Case("size exactly fits", 7, "abcdef", "abcdef"),
      Case("string cut at the limit", 5, "%s", "0123", "0123456789"),
      Case("characters count like text", 3, "%c%c%c", "xy", 'x', 'y', 'z'),
      Case("number cut at the limit", 4, "%d", "-12", -12345),
      Case("padding cut at the limit", 4, "%9d", "   ", 7),
      Case("guid cut at the limit", 12, "<%g>", "<7ce88fb3-4", &kGuid),
      Case("status cut at the limit", 8, "%r", "EFI_NOT", EFI_NOT_FOUND),
      Case("fallback status cut at the limit", 15, "%r", "Status Code(12",
           (EFI_STATUS)0x8000000000001234ull),
  };
  for (const FormatCase& Each : Cases) {
    Check(Each);
  }
}

// Padding goes in front of the finished number, sign included: "%05d" of -42 pads the three
// characters "-42" with two zeros to "00-42", where printf gives "-0042". Without "l" the value is
// cut to 32 bits, so -1 in hex has 8 digits instead of 16. A "*" takes its width from the argument
// before the value: 6 and 0xab give four blanks and "ab". The width is a minimum and shortens
// nothing.
TEST(PrintToBuffer, NumbersAndPadding) {
  const std::vector<FormatCase> Cases = {
      Case("version text", 0, "%02d.%02X", "05.1A", 5, 0x1Au),
      Case("version text, two digits", 0, "%02d.%02X", "12.03", 12, 0x3u),
      Case("blank padding before a minus", 0, "%5d", "  -42", -42),
      Case("zero padding before a minus", 0, "%05d", "00-42", -42),
      Case("most negative 32-bit", 0, "%d", "-2147483648", (INT32)0x80000000),
      Case("%i is decimal", 0, "%i", "17", 17),
      Case("upper-case hex", 0, "%X", "1A2B", 0x1a2bu),
      Case("lower-case hex", 0, "%x", "1a2b", 0x1a2bu),
      Case("width from the arguments", 0, "%*x", "    ab", 6u, 0xabu),
      Case("zero pad with width argument", 0, "%0*X", "00AB", 4u, 0xabu),
      Case("text longer than the width", 0, "%2d", "12345", 12345),
      Case("zero", 0, "%d|%x", "0|0", 0, 0u),
      Case("32-bit hex of -1", 0, "%x", "ffffffff", -1),
      Case("64-bit hex of -1", 0, "%lx", "ffffffffffffffff", (INT64)-1),
      Case("64-bit upper hex", 0, "%lX", "123456789ABCDEF0", 0x123456789abcdef0ull),
      Case("64-bit decimal", 0, "%ld", "-9223372036854775808", (INT64)0x8000000000000000ull),
      Case("64-bit %li", 0, "%li", "1099511627776", (INT64)1 << 40),
      Case("32-bit directive reads only its own slot", 0, "%d %d", "7 8", 7, 8),
      Case("64-bit then 32-bit", 0, "%lx-%x", "100000000-5", (UINT64)1 << 32, 5u),
  };
  for (const FormatCase& Each : Cases) {
    Check(Each);
  }
}

// A 16-bit unit loses its high byte in "%S": 0x0130 becomes 0x30, the digit "0". The null pointers
// are cast so that the template deduces the pointer type each directive reads; all three expand to
// nothing while the text around them stays.
TEST(PrintToBuffer, TextConversions) {
  const std::vector<FormatCase> Cases = {
      Case("%s", 0, "[%s]", "[abc]", "abc"),
      Case("%a", 0, "[%a]", "[abc]", "abc"),
      Case("%S takes the low byte of each unit", 0, "%S", "Ab\x30", u"Ab\u0130"),
      Case("%c", 0, "%c%c", "ok", 'o', 'k'),
      Case("%%", 0, "100%%", "100%"),
      Case("guid", 0, "%g", "7ce88fb3-4bd7-4679-87a8-a8d8dee50d2b", &kGuid),
      Case("guid in capitals", 0, "%G", "7CE88FB3-4BD7-4679-87A8-A8D8DEE50D2B", &kGuid),
      Case("guid with leading zeros", 0, "%g", "00000001-0002-0003-0405-060708090a0b", &kSmallGuid),
      Case("null string writes nothing", 0, "<%s|%S|%g>", "<||>", (const char*)nullptr,
           (const CHAR16*)nullptr, (const EFI_GUID*)nullptr),
  };
  for (const FormatCase& Each : Cases) {
    Check(Each);
  }
}

// A value without a name falls back to its low 32 bits in hex, with no prefix and no leading
// zeros: 0x80000012ABCDEF01 loses the 0x80000012 half, and 0x8000000000000000 shows as plain 0.
TEST(PrintToBuffer, StatusCodes) {
  const std::vector<FormatCase> Cases = {
      Case("error", 0, "%r", "EFI_NOT_FOUND", EFI_NOT_FOUND),
      Case("last error", 0, "%r", "EFI_COMPROMISED_DATA", (EFI_STATUS)0x8000000000000021ull),
      Case("interrupt warning", 0, "%r", "EFI_WARN_INTERRUPT_SOURCE_QUIESCED",
           (EFI_STATUS)0x2000000000000001ull),
      Case("error code 0 has no name", 0, "%r", "Status Code(0)",
           (EFI_STATUS)0x8000000000000000ull),
      Case("database code 0 has no name", 0, "%r", "Status Code(0)",
           (EFI_STATUS)0xC000000000000000ull),
      Case("fallback shows the low 32 bits in capitals", 0, "%r", "Status Code(ABCDEF01)",
           (EFI_STATUS)0x80000012ABCDEF01ull),
      Case("fallback of a plain value", 0, "%r", "Status Code(63)", (EFI_STATUS)0x63),
  };
  for (const FormatCase& Each : Cases) {
    Check(Each);
  }
}

// An unknown conversion drops the percent sign, flags, width and "l" and leaves just the letter,
// so "[%08q]" gives "[q]". A format that ends inside a directive ends the text there. Ignored
// flags do not change alignment: "%-5d" of 42 is still padded on the left.
TEST(PrintToBuffer, MalformedDirectives) {
  // The zero byte of each format is followed by text that must never be reached.
  static const char kTrailingPercent[] = "100%\0XYZ";
  // Stepping over the zero byte would turn this into "%lX" and fetch an argument that was not
  // passed.
  static const char kTrailingLong[] = "ab%l\0XYZ";
  // Likewise, reading on here would form "%05X".
  static const char kTrailingWidth[] = "ab%05\0XYZ";
  const std::vector<FormatCase> Cases = {
      Case("unknown conversion is text", 0, "%u", "u", 5),
      Case("unknown after l is text", 0, "%lu", "u", 5),
      Case("flag and width of an unknown conversion vanish", 0, "[%08q]", "[q]"),
      Case("l before a string conversion is text", 0, "%ls", "s"),
      Case("percent at the end", 0, kTrailingPercent, "100"),
      Case("l at the end", 0, kTrailingLong, "ab"),
      Case("width at the end", 0, kTrailingWidth, "ab"),
      // Blanks, "+" and "-" among the flags are ignored and the directive still takes its own
      // argument, so the ones after it stay in step.
      Case("minus flag ignored", 0, "%-5d|%s", "   42|ok", 42, "ok"),
      Case("plus flag ignored", 0, "%+d|%s", "42|ok", 42, "ok"),
      Case("blank flag ignored", 0, "% d|%s", "42|ok", 42, "ok"),
      Case("tab and minus with zero pad", 0, "%\t-04x|%s", "00ff|ok", 0xffu, "ok"),
  };
  for (const FormatCase& Each : Cases) {
    Check(Each);
  }
}

// Failure is -1, which keeps it apart from the count 0 of an empty text. The buffer does not even
// receive a zero byte.
TEST(PrintToBuffer, NullBufferOrFormatWritesNothing) {
  CHAR8 Buffer[8];
  std::memset(Buffer, kUntouched, sizeof(Buffer));
  EXPECT_EQ(PrintToBuffer(nullptr, 8, "abc"), -1);
  EXPECT_EQ(PrintToBuffer(Buffer, sizeof(Buffer), nullptr), -1);
  EXPECT_EQ(PrintToBufferUnbounded(Buffer, nullptr), -1);
  EXPECT_EQ(PrintToBufferUnbounded(nullptr, "abc"), -1);
  for (CHAR8 Byte : Buffer) {
    EXPECT_EQ(Byte, kUntouched);
  }
}

TEST(PrintToBufferUnbounded, WritesEverything) {
  std::vector<CHAR8> Buffer(kCapacity, kUntouched);
  // 11 is 6 for "device", 1 for the dash and 4 for "001f"; the zero byte lands at index 11, so
  // index 12 is the first that must stay untouched.
  EXPECT_EQ(PrintToBufferUnbounded(Buffer.data(), "%s-%04x", "device", 0x1fu), 11);
  EXPECT_STREQ(Buffer.data(), "device-001f");
  EXPECT_EQ(Buffer[12], kUntouched);
}

// Supplies the va_list that PrintToBufferVa needs, since one can be started only inside a variadic
// function.
INTN PrintThroughList(CHAR8* Buffer, UINTN Size, const CHAR8* Format, ...) {
  va_list Arguments;
  va_start(Arguments, Format);
  INTN Written = PrintToBufferVa(Buffer, Size, Format, Arguments);
  // Must run in the function that called va_start, so the result is held in Written until the list
  // is closed.
  va_end(Arguments);
  return Written;
}

TEST(PrintToBufferVa, TakesArgumentsFromTheList) {
  CHAR8 Buffer[32];
  // "%lX" reads a 64-bit argument, which is why the constant carries the ull suffix.
  EXPECT_EQ(PrintThroughList(Buffer, sizeof(Buffer), "%a=%lX", "key", 0xBEEFull), 8);
  EXPECT_STREQ(Buffer, "key=BEEF");
  // Reuses the buffer with size 0, so the no-limit rule holds for this entry point as well.
  EXPECT_EQ(PrintThroughList(Buffer, 0, "%d%%", 50), 3);
  EXPECT_STREQ(Buffer, "50%");
}

}  // namespace
