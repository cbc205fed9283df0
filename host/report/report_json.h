// A boot's report as JSON, written from its record: the stable form for programs.
#pragma once

#include <string>

#include "boot/boot_record.h"
#include "report/json_out.h"

namespace sim {

// The whole report as one JSON text (two-space indentation, keys in order), without a final
// newline; `indent` more spaces before every line after the first (an element of an array).
std::string ReportJson(const BootRecord& record, const JsonOptions& options = {},
                       unsigned indent = 0);

}  // namespace sim
