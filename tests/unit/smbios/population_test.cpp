/*
 * Checks what the SMBIOS update writes into the firmware's table for given product data, straps,
 * EC contents and battery. Most tests change a copy of the default profile and hand it to
 * Population, which installs the protocol and runs the update once; FilledTable then looks up the
 * results by structure type and field offset. The battery tests also follow the "VarBatInfo"
 * variable, which carries the battery record between boots and decides how much is asked of the
 * battery. Registration before and after the protocol appears is tested apart, because Population
 * calls the update directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "population_fixture.h"
#include "smbios/ec_version.h"

namespace smbios_test {
namespace {

using testing_support::MakeVariable;

profile::Profile Default() {
  return profile::DefaultProfile();
}

// Older product data: generation below "130".
profile::Profile Older(const std::string& sku = "NB14G2AB#UUZ") {
  // "128" sorts below "130", which selects the older layout. PutText pads with zeros, so nothing
  // of the default SKU remains behind a shorter one, and a SKU longer than 14 characters would be
  // cut.
  profile::Profile p = Default();
  PutText(p.product_data_second, 0x089, 3, "128");
  PutText(p.product_data_second, 0x0C4, 14, sku);
  return p;
}

// The baseline for the tests below: the values an unchanged default profile yields, together with
// strings the update must leave alone.
TEST(SmbiosPopulation, DefaultMachineIdentity) {
  Population run(Default());
  FilledTable t = run.table();
  EXPECT_EQ(t.Byte(0, 0x14), 0x0F);
  EXPECT_EQ(t.Byte(0, 0x15), 0x46);
  EXPECT_EQ(t.Byte(0, 0x16), 1);  // EC "01.08"
  EXPECT_EQ(t.Byte(0, 0x17), 8);
  EXPECT_EQ(t.Byte(0, 0x0E), 9);
  EXPECT_EQ(t.Byte(0, 0x10), 0x35);  // field 19 '5'
  EXPECT_EQ(t.Byte(0, 0x11), 0x25);  // field 17 "4D", feature bit 21 set
  EXPECT_EQ(t.String(1, 0x07), "QN26A01234");
  EXPECT_EQ(t.String(1, 0x05), "Notebook 14 G2");
  // The 16 UUID bytes of the system structure are compared raw, in the order in which they are
  // stored.
  const std::vector<uint8_t>& system = t.Of(1);
  EXPECT_EQ(std::vector<uint8_t>(system.begin() + 8, system.begin() + 24),
            (std::vector<uint8_t>{0x6F, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x11, 0xF0, 0x8A, 0x9B, 0x0C,
                                  0x1D, 0x2E, 0x3F, 0x4A, 0x5B}));
  EXPECT_EQ(t.String(1, 0x19), "NB14G2US1");
  EXPECT_EQ(t.String(1, 0x06), "System Version");  // newer product data keeps it
  EXPECT_EQ(t.String(1, 0x1A), "7E51_8142QD G=N L=CON B=QV S=QOR");
  EXPECT_EQ(t.String(2, 0x05), "2263");
  EXPECT_EQ(t.String(2, 0x06), "01.08");
  EXPECT_EQ(t.String(2, 0x07), "PQ26B0000123456");
  EXPECT_EQ(t.String(3, 0x08), "ASSET-000123");
  EXPECT_EQ(t.Byte(3, 0x0D), 0x07);
  // The character '5' is 0x35, and its low three bits give 5.
  EXPECT_EQ(t.Byte(3, 0x0E), '5' & 7);
  // The vector counts from 0 while SMBIOS numbers strings from 1, so oem[3] is string 4, the only
  // one of these four that newer product data replaces.
  std::vector<std::string> oem = t.Strings(11);
  EXPECT_EQ(oem[1], "OEM string 2");
  EXPECT_EQ(oem[2], "OEM string 3");
  EXPECT_EQ(oem[3], "FBYTE#F01F02F07F12F21.Q1;BUILDID#NB14A#DUS1;");
  EXPECT_EQ(oem[4], "OEM string 5");
  // The manufacturer strings keep the firmware core's values without strap bit 4.
  EXPECT_EQ(t.String(1, 0x04), "System manufacturer");
  EXPECT_TRUE(run.platform().firmware().OutstandingPool().empty());
}

// Two bits act independently. Bit 4 (0x10) puts "QV" in the manufacturer strings of types 1, 2 and
// 3 and selects the other set of four battery bytes; bit 3 (0x08) changes only the end of the
// family text, from S=QOR to S=VEL. The four rows cover each combination.
TEST(SmbiosPopulation, StrapBitsChooseManufacturerFamilyAndBatteryBytes) {
  struct {
    uint8_t straps;
    const char* manufacturer;
    const char* family;
    std::vector<uint8_t> oem;
  } cases[] = {
      {0x03, "System manufacturer", "7E51_8142QD G=N L=CON B=QV S=QOR", {14, 9, 11, 0}},
      {0x13, "QV", "7E51_8142QD G=N L=CON B=QV S=QOR", {12, 7, 10, 0}},
      {0x0B, "System manufacturer", "7E51_8142QD G=N L=CON B=QV S=VEL", {14, 9, 11, 0}},
      {0x1B, "QV", "7E51_8142QD G=N L=CON B=QV S=VEL", {12, 7, 10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.straps);
    profile::Profile p = Default();
    p.straps = c.straps;
    FilledTable t = Population(p).table();
    EXPECT_EQ(t.String(1, 0x04), c.manufacturer);
    EXPECT_EQ(t.String(2, 0x04), std::string(c.straps & 0x10 ? "QV" : "Board manufacturer"));
    EXPECT_EQ(t.String(3, 0x04), std::string(c.straps & 0x10 ? "QV" : "Chassis Manufacturer"));
    EXPECT_EQ(t.String(1, 0x1A), c.family);
    EXPECT_EQ((std::vector<uint8_t>{t.Byte(22, 0x16), t.Byte(22, 0x17), t.Byte(22, 0x18),
                                    t.Byte(22, 0x19)}),
              c.oem);
  }
}

// The feature bit yields 0x25 at offset 0x11 only with newer data; otherwise the hex text "4D" of
// field 17 is used. Field 21 is not just masked: 0x06 gives 6, but 0x0C gives 3 although its low
// three bits are 4.
TEST(SmbiosPopulation, ProductDataBytesOfTypes0And3) {
  struct {
    const char* name;
    bool feature_bit;
    bool older;
    uint8_t field21;
    uint8_t characteristics;
    uint8_t enclosure;
  } cases[] = {
      {"feature bit replaces field 17", true, false, 0x0C, 0x25, 3},
      {"without the feature bit", false, false, 0x06, 0x4D, 6},
      {"older data ignores the bit", true, true, 0x0C, 0x4D, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile::Profile p = c.older ? Older() : Default();
    p.product_data_second[0x0FB] = c.field21;
    if (!c.feature_bit) {
      for (auto& v : p.variables) {
        // Bit 21 lies in byte 2 of the little-endian value, as its bit 5; clearing the whole byte
        // also clears bits 16 to 23 around it.
        if (v.name == u"FeatureByteFlag") v.data[2] = 0;
      }
    }
    FilledTable t = Population(p).table();
    EXPECT_EQ(t.Byte(0, 0x11), c.characteristics);
    EXPECT_EQ(t.Byte(3, 0x0E), c.enclosure);
    EXPECT_EQ(t.Byte(0, 0x10), 0x35);
  }
}

// The text after '#' in the SKU becomes the LOC# code, and without a '#' the localization field is
// used instead. The first row gives that field a different value, "US1", to show that the SKU
// wins.
TEST(SmbiosPopulation, OlderProductDataOemStrings) {
  struct {
    std::string sku;
    std::string localization;
    std::string loc;
  } cases[] = {
      {"ABCDEFGH#XYZ", "US1", "LOC#XYZ"},
      {"ABC DEF", "UUZ", "LOC#UUZ"},
      {"ABCDEFGHIJ", "UUZ", "LOC#UUZ"},  // a long first word without '#' keeps field 5
      {"ABCDEFGH#X", "UUZ", "LOC#X"},    // the code ends with the SKU
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sku);
    profile::Profile p = Older(c.sku);
    PutText(p.product_data_second, 0x094, 3, c.localization);
    FilledTable t = Population(p).table();
    std::vector<std::string> oem = t.Strings(11);
    std::string version = t.String(1, 0x06);
    // The older layout replaces the system version with a built text of 25 characters, and OEM
    // string 4 must repeat exactly that text.
    EXPECT_EQ(version.size(), 25u);
    EXPECT_NE(version, "System Version");
    EXPECT_EQ(oem[1], c.loc);
    EXPECT_EQ(oem[2], "ABS 70/71 79 7A 7B 7C");
    EXPECT_EQ(oem[3], "CNB1 " + version);
    EXPECT_EQ(oem[4], "OEM string 5");
  }
}

// The fixed parts and "B2" take 18 characters, so the total is 18 plus the feature length: 46
// fills one string exactly, 47 spills a single character into a second, and 200 gives 218, which
// is three times 64 plus 26.
TEST(SmbiosPopulation, OemTextSplitsInto64CharacterPieces) {
  struct {
    size_t feature_length;
    std::vector<size_t> pieces;  // lengths of strings 4, 5, ...
  } cases[] = {{2, {20}}, {46, {64}}, {47, {64, 1}}, {200, {64, 64, 64, 26}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature_length);
    profile::Profile p = Default();
    PutText(p.product_data_first, 0x038, 200, std::string(c.feature_length, 'F'));
    PutText(p.product_data_first, 0x023, 21, "B2");
    std::vector<std::string> oem = Population(p).table().Strings(11);
    std::string text;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(oem[3 + i].size(), c.pieces[i]);
      text += oem[3 + i];
    }
    EXPECT_EQ(text, "FBYTE#" + std::string(c.feature_length, 'F') + ";BUILDID#B2;");
    // The string after the last piece must keep its default, which shows that an exact fit of 64
    // adds no empty piece.
    EXPECT_EQ(oem[3 + c.pieces.size()], "OEM string " + std::to_string(4 + c.pieces.size()));
  }
}

// 4400 mAh at 11100 mV is 48840 mWh. That is stored as 4884 with multiplier 10, which keeps larger
// batteries within a 16-bit field.
TEST(SmbiosPopulation, BatteryStructureFromTheRecord) {
  profile::Profile p = Default();
  p.ec.battery.design_capacity = 4400;
  p.ec.battery.design_voltage = 11100;
  Population run(p);
  FilledTable t = run.table();
  EXPECT_EQ(t.Word(22, 0x0A), 4884);
  EXPECT_EQ(t.Byte(22, 0x15), 10);
  EXPECT_EQ(t.Word(22, 0x0C), 11100);
  EXPECT_EQ(t.Word(22, 0x10), 0x1A2B);
  EXPECT_EQ(t.String(22, 0x05), "SMP");
  // String number 0 means no string: the serial is given as the number at 0x10 instead. Likewise
  // chemistry code 2, unknown, leaves it to the text "LION" at 0x14.
  EXPECT_EQ(t.Byte(22, 0x06), 0);
  EXPECT_EQ(t.Byte(22, 0x07), 0);
  EXPECT_EQ(t.String(22, 0x08), "NB14-3C");
  EXPECT_EQ(t.Byte(22, 0x09), 2);
  EXPECT_EQ(t.String(22, 0x14), "LION");
  EXPECT_EQ(t.String(22, 0x0E), "3.1");
  std::vector<uint8_t> stored;
  ASSERT_TRUE(run.platform().ReadVariable(u"VarBatInfo", gOemVariableGuid, &stored));
  EXPECT_EQ(stored.size(), 410u);
  // The serial sits little-endian at offset 6, where the next boot looks to decide whether the
  // record still fits the battery.
  EXPECT_EQ(stored[6] | stored[7] << 8, 0x1A2B);
}

// The result is capacity times voltage divided by 10000, cut to 16 bits. In the last case 429483
// leaves 36267 after six wraps of 65536.
TEST(SmbiosPopulation, DesignCapacityArithmetic) {
  EXPECT_EQ(BatteryDesignCapacity(4400, 11100), 4884);
  EXPECT_EQ(BatteryDesignCapacity(0, 11100), 0);
  // Past 2^31 the product is still formed without overflow: 65535 * 65535 / 10000 = 429483.
  EXPECT_EQ(BatteryDesignCapacity(65535, 65535), static_cast<uint16_t>(429483));
}

// Builds a stored record that differs from the simulated battery in its name, so the name in the
// table tells which source was used. The name is UTF-16 at offset 170; the high bytes and the
// terminator are the zeros already there.
std::vector<uint8_t> RecordWithSerial(uint16_t serial) {
  std::vector<uint8_t> record(410, 0);
  record[4] = 0x10;  // voltage 10000
  record[5] = 0x27;
  record[6] = static_cast<uint8_t>(serial);
  record[7] = static_cast<uint8_t>(serial >> 8);
  const char16_t name[] = u"Stored";
  for (size_t i = 0; i < 6; ++i) record[170 + 2 * i] = static_cast<uint8_t>(name[i]);
  return record;
}

// The stored serial equals that of the battery, so the record is taken as it is and not written
// back.
TEST(SmbiosPopulation, StoredRecordOfThePresentBatteryIsUsed) {
  profile::Profile p = Default();
  p.variables.push_back(MakeVariable(u"VarBatInfo", gOemVariableGuid, 3, RecordWithSerial(0x1A2B)));
  Population run(p);
  EXPECT_EQ(run.table().String(22, 0x08), "Stored");
  EXPECT_EQ(run.platform().WritesTo(u"VarBatInfo"), 0u);
  // Only the serial number was asked of the battery.
  EXPECT_EQ(run.platform().machine().ec().battery().Requests().size(), 1u);
}

// A different serial makes the stored record stale: the battery is queried in full, the variable
// is written once, and the table shows the new data without waiting for another boot.
TEST(SmbiosPopulation, ExchangedBatteryIsRebuiltInTheSameBoot) {
  profile::Profile p = Default();
  p.variables.push_back(MakeVariable(u"VarBatInfo", gOemVariableGuid, 3, RecordWithSerial(0x0BAD)));
  Population run(p);
  EXPECT_EQ(run.table().String(22, 0x08), "NB14-3C");
  EXPECT_EQ(run.table().Word(22, 0x10), 0x1A2B);
  EXPECT_EQ(run.platform().WritesTo(u"VarBatInfo"), 1u);
  EXPECT_GT(run.platform().machine().ec().battery().Requests().size(), 1u);
}

// The stored serial would match, yet absence of the battery takes precedence: the variable is
// deleted, and the structure gets a placeholder name with its other checked fields at zero.
TEST(SmbiosPopulation, NoBatteryDeletesTheRecord) {
  profile::Profile p = Default();
  p.ec.battery.present = false;
  p.variables.push_back(MakeVariable(u"VarBatInfo", gOemVariableGuid, 3, RecordWithSerial(0x1A2B)));
  Population run(p);
  FilledTable t = run.table();
  EXPECT_EQ(t.String(22, 0x08), "Not Installed");
  EXPECT_EQ(t.Word(22, 0x0A), 0);
  EXPECT_EQ(t.Byte(22, 0x05), 0);
  EXPECT_EQ(t.Byte(22, 0x14), 0);
  EXPECT_EQ(t.Byte(22, 0x0E), 0);
  std::vector<uint8_t> stored;
  EXPECT_FALSE(run.platform().ReadVariable(u"VarBatInfo", gOemVariableGuid, &stored));
}

// The first two characters are read as decimal and the last two as hexadecimal: "1234" gives major
// 12 (0x0C) and minor 0x34. The board version only puts a dot between the pairs, and zero bytes
// appear as '0'.
TEST(SmbiosPopulation, EcVersionText) {
  struct {
    const char* ec;
    uint8_t major;
    uint8_t minor;
    const char* board_version;
  } cases[] = {
      {"051A", 5, 0x1A, "05.1A"}, {"1234", 0x0C, 0x34, "12.34"}, {"\0\0\0\0", 0, 0, "00.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board_version);
    profile::Profile p = Default();
    for (int i = 0; i < 4; ++i) p.ec.ram[0xFA + i] = static_cast<uint8_t>(c.ec[i]);
    Population run(p);
    EXPECT_EQ(run.table().Byte(0, 0x16), c.major);
    EXPECT_EQ(run.table().Byte(0, 0x17), c.minor);
    EXPECT_EQ(run.table().String(2, 0x06), c.board_version);
  }
  // Parsing stops at the first character that is no digit in the base: 'a' ends base 10 after 1,
  // and '!' ends base 16. Base 8 gives 0 although '1' is an octal digit, so that base is not
  // parsed.
  const char16_t hex[] = u"1aF!";
  EXPECT_EQ(ParseWideNumber(reinterpret_cast<const CHAR16*>(hex), 16), 0x1AFu);
  EXPECT_EQ(ParseWideNumber(reinterpret_cast<const CHAR16*>(hex), 10), 1u);
  EXPECT_EQ(ParseWideNumber(reinterpret_cast<const CHAR16*>(hex), 8), 0u);
}

// Whichever comes first, the update must run exactly once with the same number of writes. A
// repeated installation adds none, since a second pass would work on structures already changed.
TEST(SmbiosPopulation, WritesOnceWhetherTheProtocolComesBeforeOrAfter) {
  profile::Profile p = Default();
  testing_support::SimPlatform before(p);
  before.firmware().InstallProfileProtocol({"smbios", {}});
  RegisterSmbiosUpdate(nullptr, nullptr);
  uint32_t direct = before.firmware().smbios().set_calls();
  EXPECT_GT(direct, 30u);
  before.firmware().InstallProfileProtocol({"smbios", {}});  // a second installation
  EXPECT_EQ(before.firmware().smbios().set_calls(), direct);

  testing_support::SimPlatform after(p);
  RegisterSmbiosUpdate(nullptr, nullptr);
  EXPECT_EQ(after.firmware().smbios().set_calls(), 0u);
  after.firmware().InstallProfileProtocol({"smbios", {}});
  EXPECT_EQ(after.firmware().smbios().set_calls(), direct);
  after.firmware().InstallProfileProtocol({"smbios", {}});
  EXPECT_EQ(after.firmware().smbios().set_calls(), direct);
}

// Older data sets strings 2, 3 and 4, but this structure has only two. String 2 is replaced and
// the others are dropped, not appended. Entry 4 of the profile's list is the one exchanged for it.
TEST(SmbiosPopulation, OemStructureWithTooFewStringsKeepsItsShape) {
  profile::Profile p = Older();
  p.smbios_structures[4] = MakeStructure(11, 4, {2}, {"one", "two"});
  FilledTable t = Population(p).table();
  EXPECT_EQ(t.Strings(11), (std::vector<std::string>{"one", "LOC#UUZ"}));
}

}  // namespace
}  // namespace smbios_test
