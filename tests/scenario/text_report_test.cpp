// The text report as a person reads it: a short summary that says what happened and what went
// wrong, a report short enough to read, no JSON, and the machine's values in the forms the
// firmware tools show them.
#include <sstream>

#include "report/text_report.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

std::string TextOf(const profile::Profile& machine, sim::TextOptions options = {}) {
  std::ostringstream out;
  sim::WriteTextReport(BootRecordOf(machine), out, options);
  return out.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The summary: everything before the first section.
std::string Summary(const std::string& text) {
  return text.substr(0, text.find("\n\n== "));
}

TEST(TextReport, ShortSummaryFirstAndAReportShortEnoughToRead) {
  const struct {
    const char* file;
    size_t max_lines;
    std::vector<std::string> in_summary;
  } cases[] = {
      {"default.toml", 150, {"the boot ran to its end", "Warnings: none"}},
      {"spd-ddr2-bad-checksum.toml",
       200,
       {"Entry point never returned", "HALTED in InitHookList #7 RegisterSpdCheck"}},
      {"dead-ec.toml", 200, {"The EC did not answer: 9,830,400 status reads of port 0x66"}},
      {"ec-stops-answering.toml", 200, {"1 EC transaction ran out of polls: RegisterSmbiosUpdate"}},
      {"spd-late-controller.toml",
       200,
       {"waited for hardware-signature (UpdateHardwareSignature)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = TextOf(profile::LoadProfile(ProfilePath(c.file)));
    const std::vector<std::string> lines = Lines(text);
    EXPECT_LE(lines.size(), c.max_lines);
    EXPECT_LE(Lines(Summary(text)).size(), 15u);
    for (const std::string& part : c.in_summary) {
      EXPECT_NE(Summary(text).find(part), std::string::npos) << part << "\n" << Summary(text);
    }
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("\":"), std::string::npos) << "JSON in the text: " << line;
      EXPECT_EQ(line.find("\\\\"), std::string::npos) << "a doubled backslash: " << line;
    }
  }
}

TEST(TextReport, ValuesReadAsTheFirmwareToolsShowThem) {
  const std::string text = TextOf(profile::DefaultProfile());
  for (const char* part : {
           // dmpstore: name, GUID, attributes, size, then offset, hex and an ASCII column
           "  NetworkStackVar  {D1405D16-7AFC-4695-BB12-41459D3695A2}  NV+BS+RT  6 bytes  by "
           "SyncNetworkStackVar\n      00000000: 01 01 00 00 00 00",
           "*en-US.*",
           // dmidecode's UUID, a cleared string field, a word as its number
           "UUID: 00000000-0000-0000-0000-000000000000 -> 3C2B1A6F-5E4D-F011-8A9B-0C1D2E3F4A5B",
           "Manufacture Date: cleared (was \"01/01/2026\")",
           "Design Voltage: 0x0000 -> 0x2D1E",
           // NVS fields by name, a run of one byte collapsed
           "filler FF x 37",
           "    PlatformDriverEntryPoint (TPL 4)",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(text.find("EC read"), std::string::npos);  // single transactions only with -v
}

TEST(TextReport, VerboseAddsEveryTransactionAndStructure) {
  const std::string brief = TextOf(profile::DefaultProfile());
  const std::string full = TextOf(profile::DefaultProfile(), {true, false});
  EXPECT_GT(Lines(full).size(), Lines(brief).size() + 100);
  for (const char* part :
       {"== SMBIOS structures ==", "== Events ==", "== Port I/O",
        "    387 us     read     0x80     0xFA    0x30   9      1        done"}) {
    EXPECT_NE(full.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace scenario
