// Reading fields out of an NVS area: by name and by byte, little-endian numbers, and an area too
// short for a field, which gives nothing rather than a read past its end.
#include <gtest/gtest.h>

#include <vector>

#include "decode/nvs_fields.h"

namespace {

using decode::FindNvsField;
using decode::NvsField;
using decode::NvsFieldAt;

TEST(NvsFields, FoundByNameAndByAnyOfTheirBytes) {
  const NvsField* filler = FindNvsField("filler");
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(NvsFieldAt(0x0BD), filler);
  EXPECT_EQ(NvsFieldAt(0x0E1), filler);
  EXPECT_EQ(NvsFieldAt(0x0E2), FindNvsField("filler_end"));
  EXPECT_EQ(NvsFieldAt(0x403), FindNvsField("platform_record_byte"));
  for (uint32_t gap : {0x000u, 0x098u, 0x09Au, 0x0B1u, 0x0BBu, 0x0E3u, 0x404u, 0xFFFu, 0x1000u}) {
    EXPECT_EQ(NvsFieldAt(gap), nullptr) << std::hex << gap;
  }
  EXPECT_EQ(FindNvsField("product_bcd"), nullptr);
  EXPECT_EQ(FindNvsField(""), nullptr);
}

TEST(NvsFields, NumbersAreLittleEndianAndBytesStayInOrder) {
  std::vector<uint8_t> area(decode::kNvsAreaSize, 0);
  area[0x09D] = 0xE4;
  area[0x09E] = 0x14;
  area[0x400] = 0x78;
  area[0x403] = 0x12;
  area[0x0BD] = 0xFF;
  area[0x0E1] = 0x01;
  EXPECT_EQ(decode::NvsFieldNumber(*FindNvsField("wlan_vendor_id"), area), 0x14E4u);
  EXPECT_EQ(decode::NvsFieldNumber(*FindNvsField("platform_record_byte"), area), 0x12000078u);

  const NvsField& filler = *FindNvsField("filler");
  const auto bytes = decode::NvsFieldBytes(filler, area);
  ASSERT_EQ(bytes.size(), 37u);
  EXPECT_EQ(bytes.front(), 0xFF);
  EXPECT_EQ(bytes.back(), 0x01);
  EXPECT_EQ(decode::NvsFieldNumber(filler, area), std::nullopt);  // shown as bytes
}

TEST(NvsFields, AnAreaTooShortForAFieldGivesNothing) {
  const NvsField& record = *FindNvsField("platform_record_byte");  // 0x400 to 0x403
  for (size_t size : {size_t{0}, size_t{0x400}, size_t{0x403}}) {
    const std::vector<uint8_t> area(size, 0xAA);
    EXPECT_TRUE(decode::NvsFieldBytes(record, area).empty()) << size;
    EXPECT_EQ(decode::NvsFieldNumber(record, area), std::nullopt) << size;
  }
  const std::vector<uint8_t> exact(0x404, 0xAA);
  EXPECT_EQ(decode::NvsFieldNumber(record, exact), 0xAAAAAAAAu);
}

}  // namespace
