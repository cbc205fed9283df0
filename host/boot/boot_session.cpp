#include "boot/boot_session.h"

#include <fstream>

#include "boot/boot_runner.h"
#include "boot/dump_writer.h"

namespace sim {

void RunBootSession(const profile::Profile& machine, const SessionOptions& options,
                    const std::function<void(const nlohmann::json&)>& each_report) {
  // A profile whose variables the store cannot hold is refused before anything runs.
  VariableStore{machine.variables};
  DriverModule module(options.module_path.empty() ? DefaultDriverModulePath()
                                                  : options.module_path);
  BootState state = options.state_dir ? BootState::Load(*options.state_dir) : BootState{};
  // A dump that cannot be written ends the run as failed once every boot has run and written
  // its report.
  std::optional<std::string> refusal;
  const std::string smbios_input =
      machine.smbios_dump.empty() ? machine.source + " [smbios]" : machine.smbios_dump;
  for (int boot = 1; boot <= options.boots; ++boot) {
    DumpWriter dumps(options.out_dir, boot, options.boots > 1, smbios_input);
    const nlohmann::json report = RunOneBoot(module, machine, boot, state, &dumps);
    dumps.WriteReport(report);
    if (options.state_dir) {
      state.Save(*options.state_dir);
    }
    each_report(report);
    if (!refusal) refusal = dumps.refusal();
  }
  if (refusal) throw std::runtime_error(*refusal);
}

nlohmann::json RunBootSession(const profile::Profile& machine, const SessionOptions& options) {
  nlohmann::json reports = nlohmann::json::array();
  RunBootSession(machine, options, [&reports](const nlohmann::json& r) { reports.push_back(r); });
  return reports;
}

}  // namespace sim
