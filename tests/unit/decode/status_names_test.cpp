// The host's status names against the driver's formatter: the same name for every status the
// driver names, in every group and whatever the group's unused top bit holds, and the report's
// hexadecimal form for the rest.
#include <gtest/gtest.h>

#include <string>

#include "decode/status_names.h"
#include "lib/print.h"

namespace {

TEST(StatusNames, EqualTheDriversOnEveryGroupAndCode) {
  int named = 0;
  for (uint64_t top = 0; top < 8; ++top) {
    for (uint64_t code = 0; code < 64; ++code) {
      const uint64_t status = top << 61 | code;
      SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << status);
      const CHAR8* driver = StatusToString(status);
      const char* host = decode::StatusName(status);
      ASSERT_EQ(host == nullptr, driver == nullptr);
      if (driver != nullptr) {
        EXPECT_STREQ(host, driver);
        EXPECT_EQ(decode::StatusText(status), driver);
        ++named;
      }
    }
  }
  // Bit 62 does not count for the warnings and the high errors, so those groups are named twice:
  // five warnings, two interrupt-source warnings, three high errors; 33 errors and two database
  // errors once.
  EXPECT_EQ(named, 2 * (5 + 2 + 3) + 33 + 2);
}

TEST(StatusNames, CodesBeyondEachGroupHaveNoName) {
  const uint64_t unnamed[] = {5,
                              0x2000000000000002,
                              0x8000000000000000,
                              0x8000000000000022,
                              0xA000000000000003,
                              0xC000000000000000,
                              0xC000000000000003,
                              0x800000000000010E,
                              0x8000000100000001,
                              0x1000000000000000,
                              0xFFFFFFFFFFFFFFFF};
  for (uint64_t status : unnamed) {
    SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << status);
    EXPECT_EQ(StatusToString(status), nullptr);
    EXPECT_EQ(decode::StatusName(status), nullptr);
  }
  EXPECT_EQ(decode::StatusText(5), "0x0000000000000005");
  EXPECT_EQ(decode::StatusText(0x800000000000010E), "0x800000000000010E");
  EXPECT_EQ(decode::StatusText(0xFFFFFFFFFFFFFFFF), "0xFFFFFFFFFFFFFFFF");
  EXPECT_EQ(decode::StatusText(0x8000000000000000), "0x8000000000000000");
}

}  // namespace
