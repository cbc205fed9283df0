// Product-data generation, the two feature queries and the localization code.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/efi_guids.h"
#include "productdata/feature_byte.h"
#include "support/sim_platform.h"

using testing_support::MakeVariable;
using testing_support::Poke;
using testing_support::SimPlatform;

namespace {

// Fills buffers before a call so that unwritten bytes can be recognised. None of the expected
// answers contains this value.
constexpr uint8_t kSentinel = 0xEE;
// In little-endian order this bit is 0x20 in the third byte, which is why a three-byte variable
// can still hold it.
constexpr uint64_t kBit21 = 1ULL << 21;

// The defaults describe newer data, since "130" is the lowest generation that counts as newer. A
// test for older data must set generation itself.
struct ProductData {
  std::string generation = "130";  // field 26
  std::string build_id;            // first block 0x023, zero-terminated
  std::string sku;                 // field 4, 14 bytes, zero-padded
  std::string field5 = "XXX";
  // Without a value the variable is not created at all, which differs from a variable with no
  // matching bits.
  std::optional<std::vector<uint8_t>> feature_flag;  // "FeatureByteFlag" data
};

// Copies the value in host byte order; on a little-endian host kBit21 becomes 00 00 20 00 00 00 00
// 00.
std::vector<uint8_t> Mask(uint64_t value) {
  std::vector<uint8_t> bytes(8);
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

// Both blocks start as zeros, so a short text is ended or padded by the fill and a field left
// empty reads as zero bytes rather than as erased flash.
profile::Profile MakeProfile(const ProductData& data) {
  profile::Profile profile;
  profile.product_data_first.assign(4096, 0);
  profile.product_data_second.assign(4096, 0);
  Poke(profile.product_data_second, 0x089, data.generation);
  Poke(profile.product_data_first, 0x023, data.build_id);
  Poke(profile.product_data_second, 0x0C4, data.sku);
  Poke(profile.product_data_second, 0x094, data.field5);
  if (data.feature_flag) {
    profile.variables.push_back(
        MakeVariable(u"FeatureByteFlag", gEfiGlobalVariableGuid, 0x7, *data.feature_flag));
  }
  return profile;
}

// Returns the bytes written before the first sentinel. A terminating zero would become part of the
// result, so comparing with "XYZ" also proves that no terminator was written. A SimPlatform must
// be alive during the call, as it supplies the flash and the variables.
std::string Query(uint16_t query) {
  std::vector<uint8_t> buffer(8, kSentinel);
  QueryFeatureByte(query, buffer.data());
  std::string written;
  for (uint8_t byte : buffer) {
    if (byte == kSentinel) break;
    written.push_back(static_cast<char>(byte));
  }
  return written;
}

struct GenerationCase {
  std::string field26;
  bool newer;
};

// The first differing character decides: "1A0" is newer because 'A' is above '3', and "12Z" is
// older because '2' is below '3' whatever follows. As a signed byte 0xFF is -1, which sorts below
// the digits, so "13\xFF" is older too.
TEST(HasFeatureByteData, ComparesField26WithSignedBytes) {
  const GenerationCase cases[] = {
      {"130", true},    {"131", true},           {"200", true},
      {"1A0", true},    {"129", false},          {"12Z", false},
      {"099", false},   {"\xFF\xFF\xFF", false}, {std::string(3, '\0'), false},
      {"13\xFF", false}};
  for (const GenerationCase& c : cases) {
    ProductData data;
    data.generation = c.field26;
    SimPlatform platform(MakeProfile(data));
    EXPECT_EQ(HasFeatureByteData() != 0, c.newer) << '"' << c.field26 << '"';
  }
}

TEST(HasFeatureByteData, ErasedFlashIsOlderData) {
  // No product-data block is assigned here, unlike in MakeProfile, so the generation field is not
  // a text of digits.
  profile::Profile profile;
  SimPlatform platform(profile);
  EXPECT_FALSE(HasFeatureByteData());
}

struct QueryCase {
  std::string build_id;
  std::string expected;
};

TEST(QueryFeatureByte, LocalizationFollowsTheFirstHashD) {
  // A '#' counts only with 'D' right after it, and the first such pair wins even if another
  // follows. Fewer than three characters after it give no answer at all, as with "X#D12". A
  // control byte empties the whole text. The last two cases sit at the 21-character limit of the
  // text: 16 letters plus "#DXYZ" just fit. The \x01 literal is split because A and B would
  // otherwise be read as more hex digits.
  const QueryCase cases[] = {{"ABC#DXYZ", "XYZ"},
                             {"#DAB2", "AB2"},
                             {"X#D12", ""},
                             {"#Q#DAB2", "AB2"},
                             {"#DAB2#DUUZ", "AB2"},
                             {"AB#D", ""},
                             {"", ""},
                             {"#D\x01"
                              "AB",
                              ""},
                             {"ABCDEFGHIJKLMNOP#DXY", ""},
                             {"ABCDEFGHIJKLMNOP#DXYZ", "XYZ"}};
  for (const QueryCase& c : cases) {
    ProductData data;
    data.build_id = c.build_id;
    SimPlatform platform(MakeProfile(data));
    EXPECT_EQ(Query(FEATURE_QUERY_LOCALIZATION), c.expected) << '"' << c.build_id << '"';
  }
}

TEST(QueryFeatureByte, OlderDataAnswersNothing) {
  ProductData data;
  // The build id and the flag variable below would each give an answer for newer data, so the
  // empty results can come only from the generation.
  data.generation = "129";
  data.build_id = "#DAB2";
  data.feature_flag = Mask(kBit21);
  SimPlatform platform(MakeProfile(data));
  EXPECT_EQ(Query(FEATURE_QUERY_LOCALIZATION), "");
  EXPECT_EQ(Query(FEATURE_QUERY_FIRMWARE_CHARACTERISTICS), "");
}

struct MaskCase {
  const char* name;
  std::optional<std::vector<uint8_t>> flag;
  std::string expected;
};

TEST(QueryFeatureByte, FirmwareCharacteristicsFromBit21) {
  // The answer depends on bit 21 alone, whatever the other bits hold. Three bytes are enough to
  // carry it, while a 16-byte variable gives no answer although all its bits are set.
  const MaskCase cases[] = {
      {"bit 21 set", Mask(kBit21), "25"},
      {"every bit set", Mask(~0ULL), "25"},
      {"other bits only", Mask(~kBit21), ""},
      {"variable missing", std::nullopt, ""},
      {"shorter variable holding bit 21", std::vector<uint8_t>{0x00, 0x00, 0x20}, "25"},
      {"variable too large to read", std::vector<uint8_t>(16, 0xFF), ""},
  };
  for (const MaskCase& c : cases) {
    ProductData data;
    data.feature_flag = c.flag;
    SimPlatform platform(MakeProfile(data));
    EXPECT_EQ(Query(FEATURE_QUERY_FIRMWARE_CHARACTERISTICS), c.expected) << c.name;
  }
}

TEST(QueryFeatureByte, OtherQueriesWriteNothing) {
  ProductData data;
  data.build_id = "#DAB2";
  // Both data sources are filled, so a query that fell through to either of them would write
  // something.
  data.feature_flag = Mask(~0ULL);
  SimPlatform platform(MakeProfile(data));
  for (uint16_t query : {0, 1, 4, 6, 16, 18, 21, 0xFFFF}) {
    EXPECT_EQ(Query(query), "") << "query " << query;
  }
}

struct LocalizationCase {
  const char* name;
  ProductData data;
  // The code has its full length even when it is partly or wholly zero, because the test compares
  // three bytes and not a C string.
  std::string code;  // three bytes
};

// Builds a case where the code must come from the sku or from field 5. The build id holds a valid
// code of its own, which would surface in the cases that expect something else.
LocalizationCase Older(const char* name, std::string sku, std::string field5, std::string code) {
  ProductData data;
  data.generation = "129";
  data.sku = std::move(sku);
  data.field5 = std::move(field5);
  data.build_id = "#DAB2";  // not used by older data
  return {name, data, std::move(code)};
}

// The reverse of Older: the generation stays at "130", and both the sku and field 5 offer "UUZ",
// so reading either one would show up as a wrong code.
LocalizationCase Newer(const char* name, std::string build_id, std::string code) {
  ProductData data;
  data.build_id = std::move(build_id);
  data.sku = "ABCDEFGH#UUZ";  // not used by newer data
  data.field5 = "UUZ";
  return {name, data, std::move(code)};
}

// For older data, a long first word followed by '#' selects the characters after the '#';
// otherwise field 5 is used. "ABC DEFG#AB2" has a first word of three letters and so gives field
// 5. Once the '#' is accepted there is no way back to field 5: a '#' in the last of the 14 places
// gives three zeros, and a zero byte ends the copy, so "#A\0XY" gives 'A' and two zeros. Newer
// data without "#D" gives three zeros as well.
const LocalizationCase kLocalizationCases[] = {
    Newer("newer_from_build_id", "B2#DAB2", "AB2"),
    Newer("newer_without_hash_d", "B2#QAB2", std::string(3, '\0')),
    Older("long_first_word", "ABCDEFGH#AB2", "XYZ", "AB2"),
    Older("short_first_word", "ABC DEFG#AB2", "UUZ", "UUZ"),
    Older("empty_sku", "", "AB2", "AB2"),
    Older("hash_last_of_14", "ABCDEFGHIJKLM#", "AB2", std::string(3, '\0')),
    Older("two_characters_after_hash", "ABCDEFGHIJK#AB", "AB2", std::string("AB\0", 3)),
    Older("code_ends_at_the_terminator", std::string("ABCDEFGH#A\0XY", 13), "AB2",
          std::string("A\0\0", 3)),
    Older("full_14_characters", "ABCDEFGHIJ#AB2", "XYZ", "AB2"),
    Older("first_hash_counts", "ABCDEFGH#UUZ#AB2", "AB2", "UUZ"),
    Older("long_word_without_hash_keeps_field_5", "ABCDEFGHIJKL", "AB2", "AB2"),
    Older("erased_sku_keeps_field_5", std::string(14, '\xFF'), "AB2", "AB2"),
    Older("space_first", " ABCDEFGH#XYZ", "UUZ", "UUZ"),
};

class LocalizationCodeTest : public ::testing::TestWithParam<LocalizationCase> {};

TEST_P(LocalizationCodeTest, PicksTheCode) {
  const LocalizationCase& c = GetParam();
  SimPlatform platform(MakeProfile(c.data));
  // Sentinels show a byte that was left unwritten, which a zeroed array would hide in the cases
  // that expect zeros.
  uint8_t code[3] = {kSentinel, kSentinel, kSentinel};
  ReadLocalizationCode(code);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(code), 3), c.code);
  // Both functions read the same platform, so the yes-or-no answer has to agree with the code just
  // read.
  EXPECT_EQ(IsLocalizationCodeAB2() != 0, c.code == "AB2");
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique;
// the case names are used unchanged.
INSTANTIATE_TEST_SUITE_P(Codes, LocalizationCodeTest, ::testing::ValuesIn(kLocalizationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IsLocalizationCodeAB2, ComparesExactly) {
  for (const char* other : {"ab2", "AB3", "AB"}) {
    ProductData data;
    data.generation = "129";
    // The sku stays empty, so field 5 supplies the code. "AB" is followed by a zero from the fill
    // and must not pass as a match on two characters.
    data.field5 = other;
    SimPlatform platform(MakeProfile(data));
    EXPECT_FALSE(IsLocalizationCodeAB2()) << other;
  }
}

}  // namespace
