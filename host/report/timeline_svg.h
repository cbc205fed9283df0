// The boot chart: a self-contained SVG picture of one boot along simulated time, drawn like a
// service manager's boot plot. One row per moment, callback, hook-list run and hook in the order
// they ran, each a bar with its name and duration (never narrower than a few pixels); the EC
// transactions and delays in the row of the call that made them, with their counts and
// time-outs; the halt, when the machine halted; round ticks in us, ms or s; long waits cut out
// of the axis so the work between them keeps its width. Each bar has its figures as a tooltip
// (host times only with `host_times`, since they differ from run to run).
#pragma once

#include <ostream>

#include "boot/boot_record.h"

namespace sim {

void WriteTimelineSvg(const BootRecord& record, std::ostream& out, bool host_times = false);

}  // namespace sim
