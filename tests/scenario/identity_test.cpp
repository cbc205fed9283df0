// The machine identity through whole boots: the report's SMBIOS changes, battery record and
// legacy identification area, over the shipped profiles that vary them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "scenario_fixture.h"

namespace scenario {
namespace {

using nlohmann::json;

// Returns the first change of that field in a structure of that type, or null when there is none.
// Callers index the result directly: on a null temporary, ["after"] yields null, so a missing
// change shows up as a failed comparison and not as an exception.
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

// Every update the driver asks for is listed in order with its value and outcome, written or not.
TEST(Identity, ReportListsEachSmbiosUpdate) {
  // Each row names one update by structure type and target, then gives what the report must say
  // about it. Values are hex texts of the bytes in memory order: 11550 is 0x2D1E, stored low byte
  // first and so shown as "1E2D".
  struct {
    const char* profile;
    int type;
    const char* target;
    const char* mode;
    const char* value;
    const char* result;
    const char* moment;
  } cases[] = {
      {"default.toml", 1, "0x05", "string", "Notebook 14 G2", "written", "entry"},
      {"default.toml", 0, "0x14", "byte", "0F", "written", "entry"},
      {"default.toml", 22, "0x0C", "word", "1E2D", "written", "entry"},  // little-endian 11550
      {"oem-strings-too-few.toml", 11, "0x04", "OEM string", "CNB1 NB27128C4D250751032210340",
       "no such string", "entry"},
      {"smbios-after.toml", 1, "0x05", "string", "Notebook 14 G2", "written", "install smbios"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " type " + std::to_string(c.type) + " " + c.target);
    json report = Boot(profile::LoadProfile(ProfilePath(c.profile)))[0];
    json found = nullptr;
    for (const json& u : report["smbios_updates"]) {
      // A later update to the same target replaces an earlier one, so the last one is checked.
      if (u["type"] == c.type && u["target"] == c.target) found = u;
    }
    ASSERT_FALSE(found.is_null());
    EXPECT_EQ(found["mode_name"], c.mode);
    EXPECT_EQ(found["value"], c.value);
    EXPECT_EQ(found["result"], c.result);
    // The flag has to agree with the outcome text: "no such string" must come with written false.
    EXPECT_EQ(found["written"], std::string(c.result) == "written");
    EXPECT_EQ(found["moment"], c.moment);
  }
}

// The list agrees with the table: the last string written to a field is what the field holds.
TEST(Identity, SmbiosUpdatesMatchTheFieldsAfter) {
  json report = Boot(profile::DefaultProfile())[0];
  // The two arrays run in parallel. The change list names a field while the update list gives its
  // offset, so entry i of both must mean the same field, such as Serial Number and 0x07 in type 1.
  const std::pair<int, const char*> fields[] = {
      {1, "Product Name"}, {1, "Serial Number"}, {2, "Version"}, {3, "Asset Tag Number"}};
  const std::pair<int, const char*> targets[] = {
      {1, "0x05"}, {1, "0x07"}, {2, "0x06"}, {3, "0x08"}};
  for (size_t i = 0; i < std::size(fields); ++i) {
    SCOPED_TRACE(fields[i].second);
    json last = nullptr;
    for (const json& u : report["smbios_updates"]) {
      // Updates that were not written are passed over, since they left the field as it was.
      if (u["type"] == targets[i].first && u["target"] == targets[i].second && u["written"]) {
        last = u["value"];
      }
    }
    // Without this check a field that was neither updated nor changed would pass, because null
    // equals null in the comparison below.
    ASSERT_FALSE(last.is_null()) << "no string written to the field";
    EXPECT_EQ(last, ChangeOf(report, fields[i].first, fields[i].second)["after"]);
  }
}

// Product-data bytes outside printable ASCII reach SMBIOS as they are; the report shows them as
// \xNN and stays valid JSON.
TEST(Identity, NonAsciiProductDataStaysReadableInTheReport) {
  std::ifstream file(ProfilePath("default.toml"));
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string named = "asset_tag = \"ASSET-000123\"\n";
  // The erase below would throw on npos if the profile's wording of this line changed.
  ASSERT_NE(text.find(named), std::string::npos);
  // The named tag is taken out so that the raw bytes inserted below supply the start of the field.
  text.erase(text.find(named), named.size());
  const std::string bytes = "[product_data.second.bytes]\n";
  text.insert(text.find(bytes) + bytes.size(), "0x0B0 = 0xE9\n0x0B1 = 0x5C\n0x0B2 = 0x41\n");
  json report = Boot(profile::ParseProfile(text, ProfilePath("non-ascii.toml").string()))[0];
  // A bare 0xE9 followed by 0x5C is not valid UTF-8, and dump() throws on such a string, so this
  // fails if the raw bytes get into the report unescaped.
  EXPECT_NO_THROW(report.dump());
  // 0xE9 and 0x5C are escaped and 0x41 shows as "A". The backslash is printable, yet it must be
  // escaped too, or a literal "\xE9" in the data would look the same as an escaped byte. Only this
  // prefix is compared, as the rest of the field is not set here.
  const std::string shown = "\\xE9\\x5CA";
  json after = ChangeOf(report, 3, "Asset Tag Number")["after"];
  ASSERT_TRUE(after.is_string());
  EXPECT_EQ(after.get<std::string>().substr(0, shown.size()), shown);
  bool listed = false;
  for (const json& u : report["smbios_updates"]) {
    listed |= u["type"] == 3 && u["target"] == "0x08" && u["value"] == after;
  }
  EXPECT_TRUE(listed);
}

TEST(Identity, LegacyAreaAndItsLockFollowTheProtocolMoment) {
  // The first nine characters hold a four-character family, padded with a space when it is short,
  // then "R8M52": "K43 R8M52" against "K83MR8M52". The E segment is expected unlocked in just the
  // legacy-region-before row, while the identification area is locked in all of them.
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
    // No write was turned away, so a lock that took hold before the area was filled would show
    // here.
    EXPECT_EQ(area["refused_write_count"], 0);
  }
}

TEST(Identity, BatteryExchangedBetweenBoots) {
  // The process id keeps test processes running at the same time out of each other's state. The
  // directory is cleared first because an earlier process with the same id may have left one
  // behind.
  std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("pd-identity-" + std::to_string(getpid()));
  std::filesystem::remove_all(state);
  json reports = Boot(profile::LoadProfile(ProfilePath("battery-exchange.toml")), 3, state);
  // Removed before the checks, since a failing ASSERT returns at once and would leave the
  // directory behind.
  std::filesystem::remove_all(state);
  ASSERT_EQ(reports.size(), 3u);
  // The first boot starts with no state and rebuilds the record. The second rebuilds it again for
  // the exchanged battery, and the third finds that battery's record already stored.
  EXPECT_EQ(reports[0]["battery_record"]["source"], "rebuilt");
  EXPECT_EQ(reports[1]["battery_record"]["source"], "rebuilt");
  EXPECT_EQ(reports[1]["battery_record"]["device_name"], "NB14-6C");
  EXPECT_EQ(reports[2]["battery_record"]["source"], "stored");
  // The stored record is used: only the serial number is asked of the battery.
  EXPECT_EQ(reports[2]["battery"]["requests"].size(), 1u);
  // 4884 is 0x1314, shown low byte first as "1413".
  EXPECT_EQ(ChangeOf(reports[1], 22, "Design Capacity")["after"], "1413");  // 4884
}

// Equal tables alone would not prove a single fill, because writing the same values twice ends in
// the same tables. The number of writes is therefore compared with a boot of the default profile
// as well.
TEST(Identity, SmbiosProtocolAfterTheDriverIsFilledOnce) {
  json report = Boot(profile::LoadProfile(ProfilePath("smbios-after.toml")))[0];
  json direct = Boot(profile::DefaultProfile())[0];
  EXPECT_EQ(report["smbios_writes"].size(), direct["smbios_writes"].size());
  EXPECT_EQ(report["smbios"], direct["smbios"]);
}

}  // namespace
}  // namespace scenario
