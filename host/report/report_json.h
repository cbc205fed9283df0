// A boot's report as JSON, written from its record: the stable form for programs.
#pragma once

#include <string>
#include <string_view>

#include "boot/boot_record.h"
#include "report/json_out.h"

namespace sim {

// The whole report as one JSON text (two-space indentation, keys in order), without a final
// newline; `indent` more spaces before every line after the first (an element of an array).
std::string ReportJson(const BootRecord& record, const JsonOptions& options = {},
                       unsigned indent = 0);

// The report with only its member `key` (an empty object when the report has none): the JSON a
// look-up of one section needs, without writing the rest.
std::string ReportSectionJson(const BootRecord& record, std::string_view key,
                              const JsonOptions& options = {});

}  // namespace sim
