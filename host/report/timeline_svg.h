// The boot's timeline as a self-contained SVG picture: moments, hook-list runs, callbacks and
// hooks, EC transactions and delays as bars along simulated time, each with its figures as a
// tooltip (host times only with `host_times`, since they differ from run to run).
#pragma once

#include <ostream>

#include "boot/boot_record.h"

namespace sim {

void WriteTimelineSvg(const BootRecord& record, std::ostream& out, bool host_times = false);

}  // namespace sim
