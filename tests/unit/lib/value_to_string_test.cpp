// Number conversion in both bases, with the sign rules of 32- and 64-bit values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/print.h"

namespace {

TEST(ValueToString, BasesSignsAndWidths) {
  struct {
    UINT64 Value;
    UINT32 Base;
    BOOLEAN Is64Bit;
    const char* Expected;
  } const Cases[] = {
      {0, 10, false, "0"},
      {0, 16, true, "0"},
      {1234567890, 10, false, "1234567890"},
      {0xDEADBEEF, 16, false, "deadbeef"},
      {(UINT64)-42, 10, false, "-42"},
      {(UINT64)-42, 10, true, "-42"},
      {(UINT64)-1, 16, false, "ffffffff"},  // a sign-extended 32-bit value is cut to 32 bits
      {(UINT64)-1, 16, true, "ffffffffffffffff"},
      {0x8000000000000000ull, 10, true, "-9223372036854775808"},  // the longest text
      {0x7FFFFFFFFFFFFFFFull, 10, true, "9223372036854775807"},
      {0x123456789ull, 16, true, "123456789"},
      {255, 7, false, "255"},  // a base other than 16 is decimal
  };
  for (const auto& Case : Cases) {
    CHAR8 Scratch[VALUE_TO_STRING_SCRATCH_SIZE + 4];
    std::memset(Scratch, 0x5A, sizeof(Scratch));
    EXPECT_EQ(ValueToString(Case.Value, Scratch, Case.Base, Case.Is64Bit), Scratch);
    EXPECT_STREQ(Scratch, Case.Expected);
    for (size_t Index = VALUE_TO_STRING_SCRATCH_SIZE; Index < sizeof(Scratch); Index++) {
      EXPECT_EQ(Scratch[Index], 0x5A);
    }
  }
}

}  // namespace
