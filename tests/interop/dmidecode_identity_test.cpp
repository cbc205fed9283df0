// dmidecode decodes every field the driver changed to the value its profile implies, for
// machines of different product data, straps and batteries; no shipped profile leaves a table
// that dmidecode finds fault with; and a boot on each real notebook's table leaves a dump of the
// same entry-point kind that dmidecode reads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boot/boot_session.h"
#include "report/dump_writer.h"
#include "profile/profile.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// A short name for the shared helper; it is a reference to the function, not a copy.
const auto& Run = interop::RunCommand;

// Boots a profile with dumps into a fresh folder and returns dmidecode's text of the SMBIOS
// dump; `dump` receives the dump's bytes.
std::string BootAndDecode(const profile::Profile& machine, std::vector<uint8_t>* dump = nullptr) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/pd-dmi-identity-XXXXXX";
  // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function that returns void.
  EXPECT_NE(mkdtemp(dir_template), nullptr);
  fs::path dir = dir_template;
  // The files are written from inside the callback, while the record is at hand; the code below
  // relies on them being there when RunBootSession returns.
  sim::RunBootSession(machine, {},
                      [&](const sim::BootRecord& r) { sim::WriteBootFiles(r, {dir}); });
  fs::path file = dir / "smbios.bin";
  // The bytes have to be read here, since the folder is removed before the function returns.
  if (dump != nullptr) {
    std::ifstream in(file, std::ios::binary);
    dump->assign(std::istreambuf_iterator<char>(in), {});
  }
  // RunCommand leaves this alone when it cannot open the pipe, and -1 does not pass as a normal
  // exit below.
  int status = -1;
  // Standard error is joined to the text, so complaints printed there reach the callers' checks
  // too.
  std::string out = Run("dmidecode --from-dump " + file.string() + " 2>&1", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  fs::remove_all(dir);
  return out;
}

// Resolves against PD_SOURCE_DIR, so the tests do not depend on the directory they are started in.
fs::path Source(const std::string& relative) {
  return fs::path(PD_SOURCE_DIR) / relative;
}

// The tab and the newline pin a whole line: "Serial Number: 1A2B" is not found in "SBDS Serial
// Number: 1A2B". Neither the order of the lines nor the structure they stand in is checked.
void ExpectLines(const std::string& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    EXPECT_NE(out.find("\t" + line + "\n"), std::string::npos) << "missing: " << line << "\n"
                                                               << out;
  }
}

// Plain substring search; the phrases are dmidecode's own wording, so they have to match it to the
// letter.
void ExpectNoComplaint(const std::string& out) {
  for (const char* fault : {"<BAD INDEX>", "<OUT OF SPEC>", "Invalid entry length", "Wrong DMI"}) {
    EXPECT_EQ(out.find(fault), std::string::npos) << fault << "\n" << out;
  }
}

// Two "Product Name" and two "Serial Number" lines are expected, from different structures; each
// is looked for anywhere in the text.
TEST(DmidecodeIdentity, NewerProductData) {
  std::string out = BootAndDecode(profile::LoadProfile(Source("profiles/default.toml")));
  ExpectLines(out, {
                       "BIOS Revision: 15.70",
                       "Firmware Revision: 1.8",
                       "Manufacturer: System manufacturer",
                       "Product Name: Notebook 14 G2",
                       "Serial Number: QN26A01234",
                       "UUID: 3c2b1a6f-5e4d-f011-8a9b-0c1d2e3f4a5b",
                       "SKU Number: NB14G2US1",
                       "Family: 7E51_8142QD G=N L=CON B=QV S=QOR",
                       "Product Name: 2263",
                       "Version: 01.08",
                       "Serial Number: PQ26B0000123456",
                       "Asset Tag: ASSET-000123",
                       "String 4: FBYTE#F01F02F07F12F21.Q1;BUILDID#NB14A#DUS1;",
                       "Name: NB14-3C",
                       "Manufacturer: SMP",
                       "Design Capacity: 45040 mWh",
                       "Design Voltage: 11550 mV",
                       "SBDS Version: 3.1",
                       "SBDS Serial Number: 1A2B",
                       "SBDS Manufacture Date: 2025-11-20",
                       "SBDS Chemistry: LION",
                   });
  ExpectNoComplaint(out);
}

TEST(DmidecodeIdentity, OlderProductData) {
  std::string out = BootAndDecode(profile::LoadProfile(Source("profiles/older-product-data.toml")));
  ExpectLines(out, {"BIOS Revision: 15.70", "String 2: LOC#UUZ", "String 3: ABS 70/71 79 7A 7B 7C",
                    "SKU Number: NB14G2AB#UUZ"});
  // String 4 is "CNB1 " and the system version the driver wrote.
  size_t version = out.find("\tVersion: ", out.find("System Information"));
  ASSERT_NE(version, std::string::npos);
  // "\tVersion: " is 10 characters: the tab, eight for "Version:" and a space. The value runs from
  // there to the newline, untrimmed, so trailing spaces count towards the 25 below.
  std::string text = out.substr(version + 10, out.find('\n', version) - version - 10);
  EXPECT_EQ(text.size(), 25u);
  ExpectLines(out, {"String 4: CNB1 " + text});
  ExpectNoComplaint(out);
}

TEST(DmidecodeIdentity, StrapBit4AndNoBattery) {
  profile::Profile strap4 = profile::LoadProfile(Source("profiles/default.toml"));
  // 0x13 is binary 1 0011, so bits 0, 1 and 4 are set. The change is made to the loaded profile,
  // not to its file.
  strap4.straps = 0x13;
  std::string out = BootAndDecode(strap4);
  ExpectLines(out, {"Manufacturer: QV", "OEM-specific Information: 0x000A070C"});
  ExpectNoComplaint(out);

  std::string none = BootAndDecode(profile::LoadProfile(Source("profiles/no-battery.toml")));
  ExpectLines(none, {"Name: Not Installed", "Design Capacity: Unknown"});
  ExpectNoComplaint(none);
}

// Looks for complaints, not for values, so a new .toml file directly in this folder is covered
// without a change here. Subfolders are not visited.
TEST(DmidecodeIdentity, EveryShippedProfileDecodesCleanly) {
  for (const auto& entry : fs::directory_iterator(Source("profiles"))) {
    if (entry.path().extension() != ".toml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ExpectNoComplaint(BootAndDecode(profile::LoadProfile(entry.path())));
  }
}

// The real tables live beside the repository and are never copied into it.
TEST(DmidecodeIdentity, RealTablesKeepTheirEntryPointKind) {
  fs::path real = Source("../shared/smbios-real");
  // A missing folder fails the test and does not skip it.
  ASSERT_TRUE(fs::is_directory(real)) << real;
  int tables = 0;
  for (const auto& entry : fs::directory_iterator(real)) {
    if (entry.path().extension() != ".bin") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), {});
    profile::Profile machine = profile::LoadProfile(Source("profiles/default.toml"));
    // Drops the structures loaded from the default profile, so that the table comes from the dump
    // named next.
    machine.smbios_structures.clear();
    machine.smbios_dump = entry.path().string();
    std::vector<uint8_t> dump;
    std::string out = BootAndDecode(machine, &dump);
    // 32 bytes hold either entry point: 31 for "_SM_", 24 for "_SM3_".
    ASSERT_GE(dump.size(), 32u);
    // Index 3 tells the anchors apart: '3' in "_SM3_", '_' in "_SM_". The input's kind then sets
    // what the written dump must start with.
    bool v3 = input[3] == '3';
    EXPECT_EQ(std::string(dump.begin(), dump.begin() + (v3 ? 5 : 4)), v3 ? "_SM3_" : "_SM_");
    // Narrower than ExpectNoComplaint: <BAD INDEX> and <OUT OF SPEC> are not refused for these
    // tables.
    EXPECT_EQ(out.find("Invalid entry length"), std::string::npos) << out;
    EXPECT_EQ(out.find("Wrong DMI"), std::string::npos) << out;
    // Every table has a type-1 structure whose product name the driver replaces.
    ExpectLines(out, {"Product Name: Notebook 14 G2"});
    ++tables;
  }
  // Keeps an empty folder from passing; adding or removing a .bin file means changing this number.
  EXPECT_EQ(tables, 6);
}

}  // namespace
