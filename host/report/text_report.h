// The boot report for a person: the same content as the JSON report, as readable text, written
// from the boot's record.
#pragma once

#include <ostream>

#include "boot/boot_record.h"
#include "report/json_out.h"

namespace sim {

// With `options.timing`, the time table has a column of host time.
void WriteTextReport(const BootRecord& record, std::ostream& out, const JsonOptions& options = {});

// A section as one line of compact JSON, for the few parts the text shows that way.
std::string CompactJson(SectionWriter write, const BootRecord& record);

}  // namespace sim
