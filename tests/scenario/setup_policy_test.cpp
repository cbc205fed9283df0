// Setup and CMOS policy over whole boots: the CMOS-failure defaults, the localization's language,
// and a CMOS request carried across two boots on one persisted state.
#include <unistd.h>

#include "scenario_fixture.h"

namespace scenario {
namespace {

using nlohmann::json;

// Returns a pointer into the report, good only while the report lives, or nullptr when the name is
// absent. The "variable_store" section shows what the store holds, unlike the list of writes that
// WritesOf reads.
const json* Variable(const json& report, const std::string& section, const std::string& name) {
  for (const json& v : report[section]) {
    if (v["name"] == name) return &v;
  }
  return nullptr;
}

// The loop takes unsigned char because a negative char would index outside kDigits.
std::string HexText(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

struct DefaultsCase {
  const char* name;
  size_t size;
  const char* attributes;
  std::string data;
};

TEST(SetupPolicy, CmosFailureRewritesLanguageTimeoutAndSetupEngineState) {
  json report = Boot(profile::LoadProfile(ProfilePath("cmos-failure.toml")))[0];
  const json* flag = Variable(report, "variable_store", "CMOSErrorFlag");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ((*flag)["attributes"], "0x02");
  EXPECT_EQ((*flag)["data"], "01000000");
  // The lengths 4 and 6 take in the closing zero byte, so Lang is 656E6700. For OXEKQRSetup, 128
  // zeros and 01 make 130 hex digits, which are the 65 bytes of its size.
  const DefaultsCase cases[] = {
      {"Lang", 4, "0x07", HexText(std::string("eng", 4))},
      {"PlatformLang", 6, "0x07", HexText(std::string("en-US", 6))},
      {"Timeout", 2, "0x07", "0000"},
      {"OXEKQRSetup", 65, "0x07", std::string(128, '0') + "01"},
  };
  for (const DefaultsCase& c : cases) {
    std::vector<json> writes = WritesOf(report, c.name);
    ASSERT_EQ(writes.size(), 1u) << c.name;
    EXPECT_EQ(writes[0]["size"], c.size) << c.name;
    EXPECT_EQ(writes[0]["attributes"], c.attributes) << c.name;
    EXPECT_EQ(writes[0]["data"], c.data) << c.name;
    EXPECT_EQ(writes[0]["status"], "EFI_SUCCESS") << c.name;
  }
}

// The loop looks at writes and not at the store, so a language or time-out that the machine
// already had does not matter.
TEST(SetupPolicy, WithoutTheHobOnlyTheFlagIsWritten) {
  json report = Boot(profile::DefaultProfile())[0];
  const json* flag = Variable(report, "variable_store", "CMOSErrorFlag");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ((*flag)["data"], "00000000");
  for (const char* name : {"Lang", "PlatformLang", "Timeout", "OXEKQRSetup"}) {
    EXPECT_TRUE(WritesOf(report, name).empty()) << name;
  }
}

TEST(SetupPolicy, LocalizationAb2GetsSimplifiedChinese) {
  profile::Profile machine = profile::LoadProfile(ProfilePath("localization-ab2.toml"));
  // Takes over the failing machine's whole HOB list, because the language defaults are written
  // only on a CMOS failure.
  machine.hobs = profile::LoadProfile(ProfilePath("cmos-failure.toml")).hobs;
  json report = Boot(machine)[0];
  std::vector<json> lang = WritesOf(report, "Lang");
  std::vector<json> platform = WritesOf(report, "PlatformLang");
  ASSERT_EQ(lang.size(), 1u);
  ASSERT_EQ(platform.size(), 1u);
  EXPECT_EQ(lang[0]["data"], HexText(std::string("zho", 4)));
  EXPECT_EQ(platform[0]["size"], 7);
  EXPECT_EQ(platform[0]["data"], HexText(std::string("zh-chs", 7)));
}

// The Setup bytes of the request: byte 92, byte 95, and the two five-entry lists.
std::string RequestView(const json& report) {
  // An absent Setup variable yields empty text, so the caller's comparison fails instead of a null
  // pointer being followed.
  const json* setup = Variable(report, "variable_store", "Setup");
  if (setup == nullptr) return "";
  std::string hex = (*setup)["data"];
  // A byte is two hex digits, so byte 92 starts at character 184. A list is five 16-bit entries,
  // low byte first: 04000000010002000300 reads 4, 0, 1, 2, 3.
  auto bytes = [&](size_t offset, size_t n) { return hex.substr(offset * 2, n * 2); };
  return bytes(92, 1) + " " + bytes(95, 1) + " " + bytes(97, 10) + " " + bytes(137, 10);
}

TEST(SetupPolicy, CmosRequestIsAppliedThenWithdrawnWhenTheEcFlagDrops) {
  // mkdtemp writes the chosen name over the Xs, so this must be a writable array.
  char dir_template[] = "/tmp/pd-scenario-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::filesystem::path state = dir_template;
  profile::Profile machine = profile::LoadProfile(ProfilePath("two-boot-ec-flag.toml"));

  json first = Boot(machine, 1, state)[0];
  // The fallback differs from the expected value, so a byte that the boot left alone fails the
  // check.
  EXPECT_EQ(CmosAfter(first, "0xD5", "0x55"), "0xAA");
  EXPECT_EQ(RequestView(first), "01 01 04000000010002000300 04000000010002000300");

  // A second run on the same state folder is the machine's next boot.
  sim::SessionOptions next;
  next.state_dir = state;
  profile::Profile second_boot = machine;
  // A separate run counts its boots from 1 again, so the overrides are moved to boot 1 to take
  // effect in it.
  for (profile::BootOverride& o : second_boot.boot_overrides) o.boot = 1;
  json second = ReportOf(sim::RunBootSession(second_boot, next)[0]);
  EXPECT_EQ(CmosAfter(second, "0xD5", "0xAA"), "0x5A");
  // Here the fallback equals the expected value: an untouched 0xD6 passes as well as one set to
  // zero.
  EXPECT_EQ(CmosAfter(second, "0xD6", "0x00"), "0x00");
  EXPECT_EQ(RequestView(second), "00 00 00000100020003000400 00000100020003000400");
  std::filesystem::remove_all(state);
}

TEST(SetupPolicy, TwoBootsInOneRunCarryTheState) {
  // No state folder is given: the state passes from one boot to the next inside the run, and the
  // overrides keep their own boot numbers.
  json reports = Boot(profile::LoadProfile(ProfilePath("two-boot-ec-flag.toml")), 2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(CmosAfter(reports[0], "0xD5", "0x55"), "0xAA");
  EXPECT_EQ(CmosAfter(reports[1], "0xD5", "0xAA"), "0x5A");
  EXPECT_EQ(RequestView(reports[1]), "00 00 00000100020003000400 00000100020003000400");
}

// An EC that answers every battery block with a count of 255 must not take the driver outside
// its buffers (the sanitizer build runs this too).
TEST(SetupPolicy, BlockCountOf255BootsCleanly) {
  json report = Boot(profile::LoadProfile(ProfilePath("ec-block-count-255.toml")))[0];
  EXPECT_EQ(report["entry_status"], "EFI_SUCCESS");
  EXPECT_FALSE(report["halted"]);
}

}  // namespace
}  // namespace scenario
