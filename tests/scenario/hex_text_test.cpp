// The hex texts of the report (GUIDs, "0x.." values) are written digit by digit; printf's
// formats are the reference they must match.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "boot/hex_text.h"
#include "firmware/guid.h"

namespace {

// The width is a minimum: a shorter value is filled with zeros on the left and a longer one is
// never cut, so 0xF at 4 digits gives "0x000F" and 0x100 at 2 digits gives "0x100".
std::string PrintfHex(uint64_t value, int digits) {
  char text[96];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

TEST(HexText, ValuesMatchPrintfAtEveryWidth) {
  std::mt19937_64 random(10);
  const uint64_t fixed[] = {0,         1,        0xF,        0x10,        0xFF,
                            0x100,     0xABCDEF, 0xFFFFFFFF, 0x100000000, 0x8000000000000007,
                            UINT64_MAX};
  // Width 0 still prints a digit for zero ("0x0"), and 20 goes past the 16 digits a 64-bit value
  // can fill.
  for (const int digits : {0, 1, 2, 3, 4, 8, 16, 20}) {
    for (const uint64_t value : fixed) {
      EXPECT_EQ(sim::HexByte(value, digits), PrintfHex(value, digits)) << value << " " << digits;
    }
    for (int i = 0; i < 200; ++i) {
      // The shift is 0 to 63, which stays defined for a 64-bit value and spreads the samples over
      // short and long numbers.
      const uint64_t value = random() >> (random() % 64);
      ASSERT_EQ(sim::HexByte(value, digits), PrintfHex(value, digits)) << value << " " << digits;
    }
  }
}

TEST(HexText, GuidsMatchPrintf) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 200; ++i) {
    EFI_GUID g{};
    g.Data1 = static_cast<uint32_t>(random());
    g.Data2 = static_cast<uint16_t>(random());
    g.Data3 = static_cast<uint16_t>(random());
    for (uint8_t& b : g.Data4) b = static_cast<uint8_t>(random());
    // Braces, 32 digits and four hyphens make 38 characters, plus the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    ASSERT_EQ(sim::GuidText(g), text);
  }
}

}  // namespace
