// The ACPI customisation seen through whole boots of the shipped profiles: the region patch, the
// NVS area's address, the digest and the FACS signatures, as the report shows them.
#include <cstdint>
#include <string>

#include "scenario_fixture.h"

namespace scenario {
namespace {

using nlohmann::json;

uint32_t Hex32(const json& text) {
  return static_cast<uint32_t>(std::stoul(text.get<std::string>(), nullptr, 16));
}

json AcpiOf(const std::string& profile_file) {
  return Boot(profile::LoadProfile(ProfilePath(profile_file)))[0]["acpi"];
}

// The digest items by name, each with its first byte.
std::map<std::string, size_t> ItemStarts(const json& acpi) {
  std::map<std::string, size_t> starts;
  for (const json& item : acpi["digest"]["items"]) starts[item["item"]] = item["first"];
  return starts;
}

TEST(AcpiBoot, PatchedRegionPointsAtTheAreaThatGnvsPtrNames) {
  for (const char* file :
       {"default.toml", "acpi-decoys.toml", "acpi-root-exbu.toml", "acpi-ready-twice.toml"}) {
    SCOPED_TRACE(file);
    const json acpi = AcpiOf(file);
    const json& region = acpi["dsdt"]["region"];
    ASSERT_TRUE(region.is_object());
    EXPECT_EQ(region["region_offset_after"], acpi["gnvs_ptr"]);
    EXPECT_EQ(region["region_length_after"], "0x1000");
    EXPECT_EQ(region["root_prefix"], std::string(file) == "acpi-root-exbu.toml");
    EXPECT_TRUE(acpi["dsdt"]["sums_to_zero"]);
    EXPECT_NE(acpi["dsdt"]["checksum_after"], acpi["dsdt"]["checksum_before"]);
    EXPECT_EQ(acpi["nvs_area"]["address"], acpi["gnvs_ptr"]);
  }
}

TEST(AcpiBoot, AcpiReadyTwicePatchesTwiceToTheSameBytes) {
  const json report = Boot(profile::LoadProfile(ProfilePath("acpi-ready-twice.toml")))[0];
  size_t patches = 0;
  for (const json& r : report["hooks"]) patches += r["name"] == "PatchDsdtNvsRegion";
  EXPECT_EQ(patches, 2u);
  EXPECT_EQ(report["acpi"]["dsdt"]["bytes_changed"].size(), 7u);
}

// Boots whose DSDT stays as the firmware built it.
TEST(AcpiBoot, DsdtUntouchedWithoutSupportFadtOrRegion) {
  for (const char* file :
       {"acpi-no-support.toml", "acpi-no-fadt.toml", "acpi-dsdt-without-region.toml"}) {
    SCOPED_TRACE(file);
    const json acpi = AcpiOf(file);
    EXPECT_TRUE(acpi["dsdt"]["bytes_changed"].empty());
    EXPECT_TRUE(acpi["dsdt"]["sums_to_zero"]);
    EXPECT_TRUE(acpi["gnvs_ptr"].is_string());  // the variable still holds the area's address
  }
  EXPECT_TRUE(AcpiOf("acpi-dsdt-without-region.toml")["dsdt"]["region"].is_null());
}

// How many times each FACS copy received the digest.
TEST(AcpiBoot, FacsCopiesReceiveTheDigestOncePerReference) {
  struct Case {
    const char* file;
    std::vector<uint32_t> times;
    bool digest;  // computed: the trigger came with the ACPI support protocol there
  };
  const Case cases[] = {
      {"default.toml", {2}, true},           // 1.0b FIRMWARE_CTRL and newer X_FIRMWARE_CTRL
      {"acpi-shared-facs.toml", {2}, true},  // both FIRMWARE_CTRL
      {"acpi-two-facs.toml", {1, 1}, true},
      {"acpi-table-gap.toml", {1}, true},  // the newer FADT lies after the gap
      {"acpi-no-fadt.toml", {0}, true},
      {"acpi-no-support.toml", {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const json acpi = AcpiOf(c.file);
    ASSERT_EQ(acpi.contains("digest"), c.digest);
    const uint32_t crc = c.digest ? Hex32(acpi["digest"]["crc32"]) : 0;
    ASSERT_EQ(acpi["facs"].size(), c.times.size());
    for (size_t i = 0; i < c.times.size(); ++i) {
      EXPECT_EQ(Hex32(acpi["facs"][i]["added"]), c.times[i] * crc) << "FACS " << i + 1;
    }
  }
}

TEST(AcpiBoot, DigestLayoutFollowsWhatIsThere) {
  struct Case {
    const char* file;
    size_t flag_at;
    size_t length;
  };
  const Case cases[] = {
      {"default.toml", 163, 273},
      {"qvsetupdata-102.toml", 163, 273},
      {"qvsetupdata-50.toml", 111, 221},
      {"platform-data-absent.toml", 163, 164},
      {"platform-data-present.toml", 163, 273},
      {"no-platform-key.toml", 163, 273},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const json acpi = AcpiOf(c.file);
    auto starts = ItemStarts(acpi);
    EXPECT_EQ(starts["DigestPlatformKeyPresence"], c.flag_at);
    EXPECT_EQ(acpi["digest"]["length"], c.length);
  }
  const json no_pk = AcpiOf("no-platform-key.toml");
  const json with_pk = AcpiOf("default.toml");
  EXPECT_NE(no_pk["digest"]["crc32"], with_pk["digest"]["crc32"]);
  EXPECT_NE(no_pk["facs"][0]["added"], with_pk["facs"][0]["added"]);
}

// Without the NVS block nothing is published, cleared or patched; the signature still works.
TEST(AcpiBoot, FailedNvsAllocationTouchesNoMemory) {
  const json report = Boot(DefaultWith("[faults]\nfail_allocation = 1\n"))[0];
  const json& acpi = report["acpi"];
  EXPECT_TRUE(acpi["gnvs_ptr"].is_null());
  EXPECT_TRUE(acpi["nvs_area"].is_null());
  EXPECT_TRUE(acpi["dsdt"]["bytes_changed"].empty());
  EXPECT_EQ(Hex32(acpi["facs"][0]["added"]), 2 * Hex32(acpi["digest"]["crc32"]));
  EXPECT_TRUE(report["leaks"].empty());
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

// A DSDT that sits in a larger buffer: the report, the dump and the sum are those of the table
// its Length gives, which the driver patched and checksummed.
TEST(AcpiBoot, ADsdtIsItsLengthNotItsBuffer) {
  profile::Profile machine = profile::DefaultProfile();
  const size_t length = machine.acpi.dsdt.size();
  machine.acpi.dsdt.push_back(0x5A);  // a byte after the table
  const json dsdt = ReportOf(BootRecordOf(machine))["acpi"]["dsdt"];
  EXPECT_EQ(dsdt["length"], length);
  EXPECT_TRUE(dsdt["sums_to_zero"].get<bool>());
  EXPECT_FALSE(dsdt["region"].is_null());
}

// The digest is the driver's when it computed one: without the ACPI support protocol, or
// without the hardware-signature trigger, there is none to show.
TEST(AcpiBoot, TheDigestIsShownOnlyWhenTheDriverComputedIt) {
  const struct {
    const char* toml;
    bool digest;
  } cases[] = {
      {"", true},
      {"[protocols]\nbefore = [\"boot-script-save\", \"smbios\", \"smbus\", \"platform-record\"]\n",
       false},
      {"[protocols]\nafter = [\"legacy-region\", \"acpi-ready\", \"platform-data\"]\n", false},
      {"[protocols]\nbefore = [\"boot-script-save\", \"smbios\", \"smbus\", \"platform-record\"]\n"
       "after = [\"legacy-region\", \"acpi-support\", \"acpi-ready\", \"platform-data\", "
       "\"hardware-signature\"]\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    const json acpi = Boot(DefaultWith(c.toml))[0]["acpi"];
    EXPECT_EQ(acpi.contains("digest"), c.digest);
  }
}

}  // namespace
}  // namespace scenario
