// dmidecode, a tool nobody here wrote, decodes the SMBIOS table that a boot leaves, from the
// dump file the boot writes for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "boot/boot_session.h"
#include "report/dump_writer.h"
#include "report/report_json.h"
#include "profile/profile.h"
#include "run_command.h"

namespace {

using interop::RunCommand;

// Each test gets a boot and a folder of its own. SetUp fills the dump path and the report,
// Dmidecode runs the tool on that dump, and TearDown removes the folder.
class DmidecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/pd-dmidecode-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    // Dump and report are made from the same record, which is what lets the tests compare one with
    // the other.
    sim::RunBootSession(profile::DefaultProfile(), {}, [&](const sim::BootRecord& r) {
      sim::WriteBootFiles(r, {dir_});
      report_ = nlohmann::json::parse(sim::ReportJson(r));
    });
    dump_ = (dir_ / "smbios.bin").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A bad exit is recorded as a failure, yet the text is still returned and the test goes on.
  std::string Dmidecode(const std::string& args) {
    int status = -1;
    std::string out = RunCommand("dmidecode --from-dump " + dump_ + " " + args + " 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
  }

  std::filesystem::path dir_;
  std::string dump_;
  nlohmann::json report_;
};

TEST_F(DmidecodeTest, DecodesEveryStructureOfTheReport) {
  std::string out = Dmidecode("");
  EXPECT_NE(out.find("SMBIOS 2.8 present."), std::string::npos) << out;
  EXPECT_EQ(out.find("Invalid"), std::string::npos) << out;
  EXPECT_EQ(out.find("Wrong DMI structures"), std::string::npos) << out;
  for (const nlohmann::json& s : report_["smbios"]) {
    char line[64];
    std::string handle = s["handle"];
    // The comma after the type matters: without it "DMI type 1" would also match "DMI type 17".
    // The report's handle has to be spelled as dmidecode prints it.
    std::snprintf(line, sizeof line, "Handle %s, DMI type %d,", handle.c_str(),
                  s["type"].get<int>());
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

// The strings dmidecode shows are the ones the report lists for the structure.
TEST_F(DmidecodeTest, SystemStringsMatchTheReport) {
  for (const nlohmann::json& s : report_["smbios"]) {
    if (s["type"] != 1) continue;
    std::string formatted = s["formatted"];
    // Two hex characters a byte put offset 5 at character 10; "02" there means string 2, which is
    // strings[1].
    int product = std::stoi(formatted.substr(5 * 2, 2), nullptr, 16);  // string number at 0x05
    // SMBIOS uses 0 for "no string", which would give index -1 below.
    ASSERT_GT(product, 0);
    std::string expected = s["strings"][product - 1];
    std::string out = Dmidecode("-s system-product-name");
    EXPECT_EQ(out, expected + "\n");
    // Ends at the first type 1 structure, so FAIL is reached when there is none.
    return;
  }
  FAIL() << "no type 1 structure in the report";
}

}  // namespace
