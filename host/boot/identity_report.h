// The report's view of the machine identity the driver wrote: every SMBIOS structure before and
// after the driver with the changed fields named, the writes made through the SMBIOS protocol,
// the battery record as the driver built or found it, and the legacy identification area with
// the lock state of the E and F segments.
#pragma once

#include <nlohmann/json.hpp>

#include "boot/report_builder.h"

namespace sim {

void AddIdentitySections(const ReportInputs& in, nlohmann::json& report);

}  // namespace sim
