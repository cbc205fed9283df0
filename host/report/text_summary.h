// The first lines of the text report: what happened to the machine, what changed and what went
// wrong, read from the boot record.
#pragma once

#include <string>
#include <vector>

#include "boot/boot_record.h"

namespace sim {

struct BootSummary {
  std::string outcome;                // the entry point's status and how the boot ended
  std::string time;                   // simulated firmware time and where it went
  std::string changes;                // counts of what the driver changed
  std::vector<std::string> warnings;  // each thing that went wrong, one line each
};

BootSummary Summarize(const BootRecord& r);

// Non-zero NVS fields of the area (named fields only).
size_t ChangedNvsFields(const BootRecord& r);

}  // namespace sim
