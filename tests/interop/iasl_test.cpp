// iasl, a tool nobody here wrote, disassembles the DSDT that a boot leaves: its checksum holds
// and the region EXBU points at the NVS area that "GNVS_PTR" names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "boot/boot_session.h"
#include "report/dump_writer.h"
#include "report/report_json.h"
#include "profile/profile.h"
#include "run_command.h"

namespace {

using interop::RunCommand;

struct Disassembly {
  std::string gnvs_ptr;  // "0x........"
  std::string messages;  // what iasl printed
  std::string asl;       // the .dsl it wrote
  int status = -1;
};

// Boots the machine, keeps the report's NVS address, runs iasl on the dumped DSDT and gathers the
// results before the folder is removed. A failed iasl run is left in `status` for the caller to
// check.
Disassembly BootAndDisassemble(const profile::Profile& machine) {
  char dir_template[] = "/tmp/pd-iasl-XXXXXX";
  EXPECT_NE(mkdtemp(dir_template), nullptr);
  const std::filesystem::path dir = dir_template;
  nlohmann::json report;
  sim::RunBootSession(machine, {}, [&](const sim::BootRecord& r) {
    sim::WriteBootFiles(r, {dir});
    report = nlohmann::json::parse(sim::ReportJson(r));
  });
  Disassembly d;
  // get<std::string>() throws on a JSON null, so the machine has to be one whose boot publishes
  // the address.
  d.gnvs_ptr = report["acpi"]["gnvs_ptr"].get<std::string>();
  // The && passes a failed cd on as a nonzero status.
  d.messages = RunCommand("cd '" + dir.string() + "' && iasl -d dsdt.aml 2>&1", &d.status);
  // If iasl wrote no file, `asl` stays empty and the searches for expected text fail.
  std::ifstream dsl(dir / "dsdt.dsl");
  d.asl.assign(std::istreambuf_iterator<char>(dsl), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return d;
}

TEST(IaslDisassembly, PatchedDsdtHasItsChecksumAndTheAreasRegion) {
  const Disassembly d = BootAndDisassemble(profile::DefaultProfile());
  ASSERT_EQ(d.status, 0) << d.messages;
  // Without its first letter the word matches both "Checksum" and "checksum".
  EXPECT_EQ(d.messages.find("hecksum"), std::string::npos) << d.messages;
  // The address is pasted in as text, so the report and iasl have to write it with the same digits
  // and case.
  EXPECT_NE(d.asl.find("OperationRegion (EXBU, SystemMemory, " + d.gnvs_ptr + ", 0x1000)"),
            std::string::npos)
      << d.asl;
  // The fields the control methods read, at their places in the area.
  for (const char* field : {"WLVD,   16", "BTVD,   16", "M4GB,   8", "FILL,   296", "PREC,   32",
                            "Offset (0x400)", "Return (M4GB)"}) {
    EXPECT_NE(d.asl.find(field), std::string::npos) << field;
  }
}

TEST(IaslDisassembly, RootPrefixedDeclarationIsPatchedToo) {
  // The default profile with the region declared under a root prefix and with decoys that also
  // carry the name.
  const profile::Profile machine = profile::ParseProfile(
      "include = \"default.toml\"\n[acpi]\nroot_prefix = true\ndecoys = [\"string\", \"field\", "
      "\"root-name\"]\n",
      std::string(PD_SOURCE_DIR) + "/profiles/inline.toml");
  const Disassembly d = BootAndDisassemble(machine);
  ASSERT_EQ(d.status, 0) << d.messages;
  EXPECT_EQ(d.messages.find("hecksum"), std::string::npos) << d.messages;
  // "\\EXBU" is one backslash in the disassembly, ASL's root prefix.
  EXPECT_NE(d.asl.find("OperationRegion (\\EXBU, SystemMemory, " + d.gnvs_ptr + ", 0x1000)"),
            std::string::npos)
      << d.asl;
  // The same four letters inside a string must come through the patch unchanged.
  EXPECT_NE(d.asl.find("Name (DSTR, \"EXBU\")"), std::string::npos);
}

}  // namespace
