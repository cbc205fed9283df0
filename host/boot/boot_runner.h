// One simulated boot: a fresh driver image, a machine and firmware built from the profile and the
// state, the entry point, then the profile's moments (protocol installations, ready-to-boot,
// legacy boot). Produces the boot's record.
#pragma once

#include "boot/boot_record.h"
#include "boot/boot_state.h"
#include "boot/driver_module.h"
#include "profile/profile.h"

namespace sim {

class Firmware;
class Machine;

// Optional look at the firmware and machine after the boot, before they are torn down (tests,
// dumps).
struct BootInspector {
  virtual ~BootInspector() = default;
  virtual void AfterBoot(Firmware&, Machine&) {}
};

// With `full_record` false the record holds only the boot's own fields: entry status, halt flag
// and time spent (for sweeps over many machines that look at an inspector's results instead).
BootRecord RunOneBoot(DriverModule& module, const profile::Profile& machine, int boot_number,
                      BootState& state, BootInspector* inspector = nullptr,
                      bool full_record = true);

}  // namespace sim
