// The codes the feature mask gives for EC bytes 0xEA and 0xEB: the first row that holds wins.
#include <gtest/gtest.h>

#include "boottasks/feature_mask_codes.h"

namespace {

constexpr INT32 kNone = FEATURE_CODE_NONE;

TEST(FeatureMaskCodes, FirstMatchingRowGivesTheCode) {
  struct Case {
    UINT64 mask;
    INT32 ea;
    INT32 eb;
  };
  const Case cases[] = {
      {0x0, kNone, kNone},
      {0x2, 0, kNone},  // bits 1 to 3 win over everything after them
      {0x1E, 0, kNone},
      {0x30, 1, kNone},  // bit 4 wins over bit 5; bit 5 alone gives no 0xEB code
      {0x20, 2, kNone},
      {0x40, 3, kNone},
      {0x80, 4, kNone},
      {0x60000, 5, kNone},
      {0x20000, kNone, kNone},  // bit 17 alone
      {0x40000, kNone, kNone},
      {0x20 | 0x100, 2, 0},
      {0x20 | 0x200, 2, 1},
      {0x20 | 0x400, 2, 2},
      {0x20 | 0x800, 2, 3},
      {0x20 | 0x300, 2, 0},       // bit 8 before bit 9
      {0x20 | 0x2000, 2, kNone},  // bit 5 set: bits 13 and 14 do not count
      {0x20C0, 3, 0},             // bit 6 wins for 0xEA; bits 6/7 with 13 give 0
      {0x80 | 0x4000, 4, 1},
      {0x40 | 0x400, 3, 2},
      {0x80 | 0x800, 4, 3},
      {0x2000, kNone, kNone},    // bit 13 without bit 6 or 7
      {0x40 | 0x100, 3, kNone},  // bit 8 needs bit 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FeatureCodeForEcEA(c.mask), c.ea) << std::hex << c.mask;
    EXPECT_EQ(FeatureCodeForEcEB(c.mask), c.eb) << std::hex << c.mask;
  }
}

}  // namespace
