// A whole boot from a mutated profile: the text is loaded as a profile (refusals end the input),
// the machine boots twice on one state, so that the second boot reads what the first stored, and
// both reports are rendered; the state they leave must survive its state file. Some profiles are
// refused only when the machine is built (a variable the store will not hold, a damaged SMBIOS
// dump): those refusals are std::runtime_error with a message, ProfileError among them. A crash,
// a hang, a sanitizer report or any other exception is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "boot/boot_runner.h"
#include "report/report_json.h"
#include "report/text_report.h"
#include "profile/profile.h"

namespace {

sim::DriverModule& Module() {
  static sim::DriverModule module(sim::DefaultDriverModulePath());
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  profile::Profile machine;
  try {
    machine = profile::ParseProfile(text, PD_SOURCE_DIR "/profiles/fuzz.toml");
  } catch (const profile::ProfileError&) {
    return 0;
  }
  // Only the shipped dumps are worth loading; device files and folders are the tool's concern.
  if (!machine.smbios_dump.empty() && !std::filesystem::is_regular_file(machine.smbios_dump)) {
    return 0;
  }
  sim::BootState state;
  for (int boot = 1; boot <= 2; ++boot) {
    sim::BootRecord record;
    try {
      record = sim::RunOneBoot(Module(), machine, boot, state);
    } catch (const std::runtime_error&) {
      return 0;  // refused with a message naming the file or key, as the tool reports it
    }
    (void)sim::ReportJson(record);
    std::ostringstream rendered;
    sim::WriteTextReport(record, rendered);
    // And with every detail: each transaction's row, whole dumps, every structure and port.
    (void)sim::TextReport(record, {.verbose = true, .timing = true});
  }
  // What the boots left is a state the state file holds exactly.
  const std::vector<uint8_t> saved = state.Serialize();
  if (sim::BootState::Parse(saved, "state.bin").Serialize() != saved) __builtin_trap();
  return 0;
}
