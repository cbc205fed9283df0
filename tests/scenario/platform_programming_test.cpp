// The EC and chipset programming at ready-to-boot, its EC writes checked in order against the
// EC's own transaction log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario_fixture.h"

using scenario::DefaultWith;

namespace {

// One boot is enough for these tests, so this unwraps the first report of the array that the
// fixture returns.
nlohmann::json Boot(const profile::Profile& machine) {
  return scenario::Boot(machine)[0];
}

// Reads the first ready-to-boot signal and no later one, so the report must hold at least one.
// Entries look like "0x43=0x51" for a byte and "command 0x95" for a command.
std::vector<std::string> EcWrites(const nlohmann::json& report) {
  std::vector<std::string> out;
  for (const auto& w : report["ready_to_boot"]["signals"][0]["ec_writes"]) out.push_back(w);
  return out;
}

// The EC offsets written, commands as "cmd", the clock bytes left out.
std::vector<std::string> EcOrder(const nlohmann::json& report) {
  std::vector<std::string> out;
  for (const std::string& w : EcWrites(report)) {
    // rfind with position 0 is a prefix test: it looks for a match at the very start and nowhere
    // else.
    if (w.rfind("command", 0) == 0) {
      out.push_back("cmd");
    } else if (w.rfind("0xD4", 0) != 0 && w.rfind("0xD5", 0) != 0 && w.rfind("0xDA", 0) != 0) {
      out.push_back(w.substr(0, 4));
    }
  }
  return out;
}

// Later writes overwrite earlier ones in the loop, so the result is the value the byte was left
// with. An empty result means the offset was never written, which several tests check for.
// Matching up to the "=" and cutting after it turns "0x43=0x59" into "0x59".
std::optional<std::string> LastWrite(const nlohmann::json& report, const std::string& offset) {
  std::optional<std::string> value;
  for (const std::string& w : EcWrites(report)) {
    if (w.rfind(offset + "=", 0) == 0) value = w.substr(offset.size() + 1);
  }
  return value;
}

uint32_t Nvs(const nlohmann::json& report, const std::string& field) {
  // Base 16 accepts the "0x" prefix. A field that is missing from the report makes this throw, so
  // the test fails instead of reading zero.
  return static_cast<uint32_t>(
      std::stoul(report["nvs"]["fields"][field].get<std::string>(), nullptr, 16));
}

TEST(ProgramPlatformOnReadyToBoot, StrapsSetupAndProductDataReachTheEcInOrder) {
  // Straps 0x19: bits 0, 3 and 4, bits 2 and 1 equal. EC 0x43 holds 0x40 before.
  const auto report = Boot(DefaultWith(
      "[machine]\nstraps = 0x19\n[ec.ram]\n0x43 = 0x40\n0x45 = 0x80\n0x67 = 0x01\n0xAA = 0x00\n"
      "[[variables]]\nname = \"Setup\"\nguid = \"setup\"\nsize = 415\nbytes = { 89 = 1, 40 = 2 "
      "}\n"));
  // 0xAA is absent on purpose: it already holds the value this machine needs, so it is not
  // written. 0x43 appears twice, first for the straps and later for the Setup option.
  const std::vector<std::string> expected = {"cmd",  "0x67", "0x43", "0x45", "0x43", "0xD7",
                                             "0xBB", "0xC0", "0xEA", "0xEB", "0xA7"};
  EXPECT_EQ(EcOrder(report), expected);
  // EcWrites keeps the clock bytes that EcOrder drops, so its indexes run ahead: six clock writes
  // come first, the command is entry 6, 0x67 is entry 7 and the first 0x43 is entry 8.
  EXPECT_EQ(EcWrites(report)[6], "command 0x95");
  EXPECT_EQ(LastWrite(report, "0x67"), "0x03");
  EXPECT_EQ(EcWrites(report)[8], "0x43=0x51") << "bits 4 and 0 on the EC's own value";
  // The second write builds on the first: 0x40 becomes 0x51, then 0x51 with bit 3 becomes 0x59.
  EXPECT_EQ(LastWrite(report, "0x43"), "0x59") << "bit 3 from Setup byte 89";
  EXPECT_EQ(LastWrite(report, "0x45"), "0x81");
  // Strap bits 2 and 1 are equal, which selects bit 3 of 0xA7 and also leaves the chipset pairs
  // unwritten.
  EXPECT_EQ(LastWrite(report, "0xA7"), "0x08");
  EXPECT_TRUE(report["ready_to_boot"]["signals"][0]["chipset_pairs"].empty());
  EXPECT_EQ(Nvs(report, "setup_option_89"), 1u);
  // Setup byte 40 is 2 but the field must read 1, so it is not a plain copy of the byte.
  EXPECT_EQ(Nvs(report, "setup_option_40"), 1u);
  EXPECT_EQ(Nvs(report, "platform_ready"), 1u);
  EXPECT_EQ(Nvs(report, "reserved_zero"), 0u);
  EXPECT_EQ(Nvs(report, "platform_record_byte"), 0x5Au);
}

TEST(ProgramPlatformOnReadyToBoot, StrapPairsChooseTheA7BitAndTheChipsetPairs) {
  struct Case {
    uint8_t straps;
    const char* a7;
    bool pairs;
  };
  // EC 0xA7 holds 0xFF before: bits 0 to 2, 6 and 7 are kept.
  const Case cases[] = {
      {0x00, "0xCF", false}, {0x06, "0xCF", false}, {0x03, "0xD7", true}, {0x04, "0xE7", true}};
  for (const Case& c : cases) {
    const auto report = Boot(DefaultWith("[machine]\nstraps = " + std::to_string(c.straps) +
                                         "\n[ec.ram]\n0xA7 = 0xFF\n"));
    EXPECT_EQ(LastWrite(report, "0xA7"), c.a7) << int(c.straps);
    const auto& pairs = report["ready_to_boot"]["signals"][0]["chipset_pairs"];
    if (c.pairs) {
      EXPECT_EQ(pairs, nlohmann::json({"0x12=0x07", "0x92=0x07"})) << int(c.straps);
    } else {
      EXPECT_TRUE(pairs.empty()) << int(c.straps);
    }
    // Strap bit 0 decides whether a command opens the sequence. Without it the first write apart
    // from the clock bytes is 0x43.
    EXPECT_EQ(EcOrder(report).front(), c.straps & 1 ? "cmd" : "0x43") << int(c.straps);
  }
}

TEST(ProgramPlatformOnReadyToBoot, LocalizationNumberFromTheSku) {
  struct Case {
    const char* sku;
    const char* field5;
    const char* number;
  };
  // A three-letter code after the "#" decides, even when it is unknown or in lower case: "#ABA"
  // and "#abz" give 0x00 although the localization field says UUZ. That field counts when the SKU
  // has no full code, as in "ABC123EAXY", which gives 0x02. An empty SKU or one with a leading
  // space gives 0x00 and the field is not used.
  const Case cases[] = {
      {"ABC123EA#ABZ", "UUZ", "0x01"},
      {"ABC123EA#UUZ", "ABZ", "0x02"},
      {"ABC123EA#ABA", "UUZ", "0x00"},
      {"ABC123EAXYZ#AB", "UUZ", "0x02"},
      {"ABC123EAXY", "UUZ", "0x02"},
      {" ABC#ABZ", "ABZ", "0x00"},
      {"", "ABZ", "0x00"},
      {"ABC123EA#abz", "UUZ", "0x00"},
  };
  for (const Case& c : cases) {
    const auto report = Boot(DefaultWith(std::string("[product_data.second]\nsku = \"") + c.sku +
                                         "\"\nlocalization = \"" + c.field5 + "\"\n"));
    EXPECT_EQ(LastWrite(report, "0xD7"), c.number) << c.sku;
  }
}

TEST(ProgramPlatformOnReadyToBoot, FeatureMaskCodesFollowTheProductDataBytes) {
  struct Case {
    const char* mask;
    const char* ea;
    const char* eb;
  };
  // The default product data holds 0x22 at 0x0F9 and 0x11 at 0x086.
  const Case cases[] = {
      {"30 00 20 00 00 00 00 00", "0x01", "0x11"},
      {"00 00 26 00 00 00 00 00", "0x05", "0x11"},
      {"00 00 22 00 00 00 00 00", "0x22", "0x11"},
      {"C0 20 20 00 00 00 00 00", "0x03", "0x00"},
  };
  for (const Case& c : cases) {
    const auto report = Boot(DefaultWith(
        std::string("[product_data.second.bytes]\n0x0F9 = 0x22\n0x086 = 0x11\n[[variables]]\nname "
                    "= \"FeatureByteFlag\"\nguid = \"global\"\nattributes = 3\ndata = \"") +
        c.mask + "\"\n"));
    EXPECT_EQ(LastWrite(report, "0xEA"), c.ea) << c.mask;
    EXPECT_EQ(LastWrite(report, "0xEB"), c.eb) << c.mask;
  }
}

TEST(ProgramPlatformOnReadyToBoot, MemoryAndProductBytesAreWrittenOnlyWhenTheyChange) {
  struct Case {
    const char* name;
    std::string toml;
    // No value here means that 0xAA must not be written at all, which is stricter than being
    // written with its old value.
    std::optional<std::string> aa;
    bool c0_written;
    uint32_t above_4g;
  };
  const std::string small_memory =
      "[[smbios.structures]]\ntype = 17\nhandle = 0x0012\ndata = \"1000 FEFF 4000 4000 0000 0D 00 "
      "01 02 1A 8000 800C 03 04 05 06\"\nstrings = [\"DIMM 1\", \"B\", \"M\", \"0\", \"N\", "
      "\"P\"]\n";
  // Bit 1 of 0xAA is set for 4096 MB and clear for 8 GiB, with the other bits kept: 0x03 becomes
  // 0x01 and 0x80 becomes 0x82. Exactly 4096 MB does not count as above 4 GiB. The last row
  // presets 0xC0 to the product byte 0x03, so that write is skipped.
  const Case cases[] = {
      {"8 GiB, bit 1 clear", "[ec.ram]\n0xAA = 0x01\n", std::nullopt, true, 1},
      {"8 GiB, bit 1 set", "[ec.ram]\n0xAA = 0x03\n", "0x01", true, 1},
      {"4096 MB, bit 1 set", small_memory + "[ec.ram]\n0xAA = 0x02\n", std::nullopt, true, 0},
      {"4096 MB, bit 1 clear", small_memory + "[ec.ram]\n0xAA = 0x80\n", "0x82", true, 0},
      {"EC 0xC0 already the product byte", "[ec.ram]\n0xC0 = 0x03\n", std::nullopt, false, 1},
  };
  for (const Case& c : cases) {
    const auto report = Boot(DefaultWith("[product_data.second.bytes]\n0x08F = 0x03\n" + c.toml));
    EXPECT_EQ(LastWrite(report, "0xAA"), c.aa) << c.name;
    EXPECT_EQ(LastWrite(report, "0xC0").has_value(), c.c0_written) << c.name;
    EXPECT_EQ(Nvs(report, "memory_above_4g"), c.above_4g) << c.name;
  }
}

// With an EC whose reads all fail, no byte is written back from a failed read: only the writes
// of whole values (localization, chipset code, product and feature bytes) reach it.
TEST(ProgramPlatformOnReadyToBoot, NothingIsWrittenBackFromAFailedEcRead) {
  // Strap bit 0, unequal strap bits 2 and 1, and Setup byte 89 ask for the changes to these bytes,
  // so a missing write comes from the failed read and not from an option that is off.
  const auto report = Boot(DefaultWith(
      "[machine]\nstraps = 0x1B\n[ec.faults]\nnever_output_full = true\n"
      "[[variables]]\nname = \"Setup\"\nguid = \"setup\"\nsize = 415\nbytes = { 89 = 1 }\n"));
  for (const char* offset : {"0x43", "0x45", "0x67", "0xAA", "0xA7"}) {
    EXPECT_FALSE(LastWrite(report, offset).has_value()) << offset << " written from a failed read";
  }
  for (const char* offset : {"0xD7", "0xBB", "0xEA", "0xEB"}) {
    EXPECT_TRUE(LastWrite(report, offset).has_value()) << offset;
  }
}

TEST(ProgramPlatformOnReadyToBoot, NoRecordLeavesItsNvsFieldAlone) {
  const auto report = Boot(DefaultWith("[platform_record]\nrecord = false\n"));
  EXPECT_NE(Nvs(report, "platform_record_byte"), 0x5Au);
  // The last software SMI must still be 0xE2, so a missing record does not hold it back.
  EXPECT_EQ(report["sw_smi"].back()["value"], "0xE2");
}

}  // namespace
