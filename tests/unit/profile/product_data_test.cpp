// Product data authored field by field lands at the offsets the driver reads.
#include "profile_test_util.h"

namespace profile {
namespace {

using profile_test::Slice;
using profile_test::Text;

Profile Parse(const std::string& text) {
  return ParseProfile(text, "pd.toml");
}

// Each field is parsed in a profile of its own, so a byte that is not 0xFF next to the slot can
// only come from that field.
TEST(ProductData, NamedTextFieldsLandInTheirSlotsZeroPadded) {
  struct Case {
    const char* key;
    const char* value;
    size_t offset;
    size_t slot;
  };
  const Case cases[] = {
      {"serial_number", "SN01234567", 0x000, 10},
      {"product_name", "Notebook 14", 0x0D2, 32},
      {"sku", "ABCDEFGH#AB2", 0x0C4, 14},
      {"localization", "UUZ", 0x094, 3},
      {"generation", "129", 0x089, 3},
      {"asset_tag", "TAG-1", 0x0B0, 20},
      {"baseboard_serial", "BB123", 0x070, 19},
      {"field_2", "ABCDEFGH", 0x098, 8},
      {"field_6", "X1", 0x020, 6},
      {"field_8", "AB", 0x087, 2},
      {"field_35", "Z", 0x028, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Profile p =
        Parse(std::string("[product_data.second]\n") + c.key + " = \"" + c.value + "\"\n");
    const std::string value = c.value;
    // The value must not be longer than the slot, because the subtraction is unsigned. SN01234567
    // fills its 10 bytes and gets no terminator, while TAG-1 gets 15 zeros in its slot of 20.
    std::string expected = value + std::string(c.slot - value.size(), '\0');
    EXPECT_EQ(Text(p.product_data_second, c.offset, c.slot), expected);
    EXPECT_EQ(p.product_data_second[c.offset + c.slot], 0xFF);  // the next byte stays erased
    // A slot at offset 0, such as serial_number, has no byte before it, and the index would wrap.
    if (c.offset > 0) {
      EXPECT_EQ(p.product_data_second[c.offset - 1], 0xFF);
    }
  }
}

TEST(ProductData, ByteFieldsUuidAndFirstBlockFields) {
  const Profile p = Parse(R"(
[product_data.first]
field_29 = [0x12, 0xAB]
field_30 = 0x34
field_31 = 0x56
build_id = "ABC#DXYZ"
feature_text = "F1"
[product_data.second]
uuid = "00112233-4455-6677-8899-AABBCCDDEEFF"
firmware_characteristics = 0x4D
enclosure_oem = 0x07
field_16 = 0x41
field_21 = 0x05
field_25 = 0x21
)");
  // The two bytes of field_29 are followed directly by field_30 and field_31.
  EXPECT_EQ(Slice(p.product_data_first, 0, 4), (Bytes{0x12, 0xAB, 0x34, 0x56}));
  // The explicit length of 9 keeps the trailing zero in the expected string; built from the
  // literal alone it would stop after 8 characters.
  EXPECT_EQ(Text(p.product_data_first, 0x023, 9), std::string("ABC#DXYZ\0", 9));
  EXPECT_EQ(Text(p.product_data_first, 0x038, 3), std::string("F1\0", 3));
  // The UUID is stored in the order its digits are written. In the mixed-endian GUID layout the
  // first four bytes would be 33 22 11 00.
  EXPECT_EQ(Slice(p.product_data_second, 0x0A0, 16),
            (Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                   0xDD, 0xEE, 0xFF}));
  EXPECT_EQ(p.product_data_second[0x0F8], 0x4D);
  EXPECT_EQ(p.product_data_second[0x0FA], 0x07);
  EXPECT_EQ(p.product_data_second[0x08F], 0x41);
  EXPECT_EQ(p.product_data_second[0x0FB], 0x05);
  EXPECT_EQ(p.product_data_second[0x0FD], 0x21);
  EXPECT_EQ(p.product_data_second[0x0B0], 0xFF);  // unnamed fields stay erased
}

TEST(ProductData, RawFillAndByteOverridesCompose) {
  const Profile p = Parse(R"(
[product_data.second]
fill = 0x00
raw = "41 42 43"
serial_number = "Q"
bytes = { 0x087 = "AB", 0x08F = 0x03, 0x0F2 = [1, 2] }
)");
  // The order is fill, then raw, then named fields. Q replaces 41, and the zero padding of its
  // 10-byte slot also clears 42 and 43.
  EXPECT_EQ(Slice(p.product_data_second, 0, 3), (Bytes{'Q', 0, 0}));  // field over raw
  EXPECT_EQ(Text(p.product_data_second, 0x087, 2), "AB");
  EXPECT_EQ(p.product_data_second[0x08F], 0x03);
  EXPECT_EQ(Slice(p.product_data_second, 0x0F2, 2), (Bytes{1, 2}));
  EXPECT_EQ(p.product_data_second[0xFFF], 0x00);  // filled
  EXPECT_EQ(p.product_data_first[0], 0xFF);       // the other block is untouched
}

TEST(ProductData, UuidAlsoTakesPlainDigitsOrBytes) {
  const Profile digits =
      Parse("[product_data.second]\nuuid = \"{000102030405060708090A0B0C0D0E0F}\"\n");
  const Profile bytes =
      Parse("[product_data.second]\nuuid = [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]\n");
  EXPECT_EQ(Slice(digits.product_data_second, 0x0A0, 16),
            Slice(bytes.product_data_second, 0x0A0, 16));
  // The last of 16 bytes sits at 0x0A0 + 15 = 0x0AF, which shows that braces are skipped and not
  // counted as digits.
  EXPECT_EQ(digits.product_data_second[0x0AF], 0x0F);
}

}  // namespace
}  // namespace profile
