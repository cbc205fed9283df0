#include "boot/boot_session.h"

#include "boot/boot_runner.h"

namespace sim {

void RunBootSession(const profile::Profile& machine, const SessionOptions& options,
                    const std::function<void(const BootRecord&)>& each_boot) {
  // A profile whose variables the store cannot hold is refused before anything runs.
  VariableStore{machine.variables};
  DriverModule module(options.module_path.empty() ? DefaultDriverModulePath()
                                                  : options.module_path);
  BootState state = options.state_dir ? BootState::Load(*options.state_dir) : BootState{};
  for (int boot = 1; boot <= options.boots; ++boot) {
    const BootRecord record = RunOneBoot(module, machine, boot, state);
    if (options.state_dir) {
      state.Save(*options.state_dir);
    }
    each_boot(record);
  }
}

std::vector<BootRecord> RunBootSession(const profile::Profile& machine,
                                       const SessionOptions& options) {
  std::vector<BootRecord> records;
  RunBootSession(machine, options, [&records](const BootRecord& r) { records.push_back(r); });
  return records;
}

}  // namespace sim
