#include "boot/boot_session.h"

#include <fstream>

#include "boot/boot_runner.h"
#include "boot/dump_writer.h"

namespace sim {

nlohmann::json RunBootSession(const profile::Profile& machine, const SessionOptions& options) {
  // A profile whose variables the store cannot hold is refused before anything runs.
  VariableStore{machine.variables};
  DriverModule module(options.module_path.empty() ? DefaultDriverModulePath()
                                                  : options.module_path);
  BootState state = options.state_dir ? BootState::Load(*options.state_dir) : BootState{};
  nlohmann::json reports = nlohmann::json::array();
  for (int boot = 1; boot <= options.boots; ++boot) {
    DumpWriter dumps(options.out_dir, boot, options.boots > 1);
    reports.push_back(RunOneBoot(module, machine, boot, state, &dumps));
    dumps.WriteReport(reports.back());
    if (options.state_dir) {
      state.Save(*options.state_dir);
    }
  }
  return reports;
}

}  // namespace sim
