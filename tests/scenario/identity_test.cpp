// The machine identity through whole boots: the report's SMBIOS changes, battery record and
// legacy identification area, over the shipped profiles that vary them.
#include <gtest/gtest.h>

#include <string>

#include "scenario_fixture.h"

namespace scenario {
namespace {

using nlohmann::json;

json ChangeOf(const json& report, int type, const std::string& field) {
  for (const json& s : report["smbios_changes"]) {
    if (s["type"] != type) continue;
    for (const json& c : s["changes"]) {
      if (c["field"] == field) return c;
    }
  }
  return nullptr;
}

TEST(Identity, ReportNamesTheChangedFields) {
  json report = Boot(profile::DefaultProfile())[0];
  json product = ChangeOf(report, 1, "Product Name");
  ASSERT_FALSE(product.is_null());
  EXPECT_EQ(product["before"], "System Product Name");
  EXPECT_EQ(product["after"], "Notebook 14 G2");
  EXPECT_EQ(ChangeOf(report, 0, "System BIOS Major Release")["after"], "0F");
  EXPECT_EQ(ChangeOf(report, 22, "Design Voltage")["after"], "1E2D");  // 11550 mV
  EXPECT_FALSE(report["smbios_writes"].empty());
  EXPECT_EQ(report["battery_record"]["source"], "rebuilt");
  EXPECT_EQ(report["battery_record"]["device_name"], "NB14-3C");
  EXPECT_TRUE(report["leaks"].empty());
}

TEST(Identity, LegacyAreaAndItsLockFollowTheProtocolMoment) {
  struct {
    const char* profile;
    bool segments_locked;
    const char* family;
  } cases[] = {
      {"default.toml", true, "K43 R8M52"},
      {"legacy-region-after.toml", true, "K43 R8M52"},
      {"legacy-region-before.toml", false, "K43 R8M52"},
      {"straps-k83m-second.toml", true, "K83MR8M52"},
      {"straps-k47-bits21-11.toml", true, "K47 R8M52"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    json area = Boot(profile::LoadProfile(ProfilePath(c.profile)))[0]["legacy_area"];
    EXPECT_EQ(area["top_text"].get<std::string>().substr(0, 9), c.family);
    EXPECT_EQ(area["top_text"].get<std::string>().substr(16, 12), "Wisp 1.3F.46");
    EXPECT_TRUE(area["id_area_locked"]);
    EXPECT_EQ(area["e_segment_locked"], c.segments_locked);
    EXPECT_EQ(area["refused_write_count"], 0);
  }
}

TEST(Identity, BatteryExchangedBetweenBoots) {
  std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("pd-identity-" + std::to_string(getpid()));
  std::filesystem::remove_all(state);
  json reports = Boot(profile::LoadProfile(ProfilePath("battery-exchange.toml")), 3, state);
  std::filesystem::remove_all(state);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0]["battery_record"]["source"], "rebuilt");
  EXPECT_EQ(reports[1]["battery_record"]["source"], "rebuilt");
  EXPECT_EQ(reports[1]["battery_record"]["device_name"], "NB14-6C");
  EXPECT_EQ(reports[2]["battery_record"]["source"], "stored");
  // The stored record is used: only the serial number is asked of the battery.
  EXPECT_EQ(reports[2]["battery"]["requests"].size(), 1u);
  EXPECT_EQ(ChangeOf(reports[1], 22, "Design Capacity")["after"], "1413");  // 4884
}

TEST(Identity, SmbiosProtocolAfterTheDriverIsFilledOnce) {
  json report = Boot(profile::LoadProfile(ProfilePath("smbios-after.toml")))[0];
  json direct = Boot(profile::DefaultProfile())[0];
  EXPECT_EQ(report["smbios_writes"].size(), direct["smbios_writes"].size());
  EXPECT_EQ(report["smbios"], direct["smbios"]);
}

}  // namespace
}  // namespace scenario
