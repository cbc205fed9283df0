// The boot report for a person, read top to bottom: a summary of what happened and what went
// wrong, then the driver's activity, its EC traffic, the variables, SMBIOS, ACPI and the rest of
// the machine, all written from the boot's record. `-v` adds every detail.
#pragma once

#include <ostream>
#include <string>

#include "boot/boot_record.h"
#include "report/text_format.h"

namespace sim {

// The report as one text.
std::string TextReport(const BootRecord& record, const TextOptions& options = {});
// The same text handed to `out` in one write.
void WriteTextReport(const BootRecord& record, std::ostream& out, const TextOptions& options = {});

}  // namespace sim
