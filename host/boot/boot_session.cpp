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
  for (int boot = 1; boot <= options.boots; ++boot) {
    DumpWriter dumps(options.out_dir, boot, options.boots > 1);
    const nlohmann::json report = RunOneBoot(module, machine, boot, state, &dumps);
    dumps.WriteReport(report);
    if (options.state_dir) {
      state.Save(*options.state_dir);
    }
    each_report(report);
  }
}

nlohmann::json RunBootSession(const profile::Profile& machine, const SessionOptions& options) {
  nlohmann::json reports = nlohmann::json::array();
  RunBootSession(machine, options, [&reports](const nlohmann::json& r) { reports.push_back(r); });
  return reports;
}

}  // namespace sim
