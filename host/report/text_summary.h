// The first lines of the text report: what happened to the machine, what changed and what went
// wrong, read from the boot record.
#pragma once

#include "boot/boot_record.h"
#include "report/text_out.h"

namespace sim {

// The outcome, where the simulated time went, counts of what the driver changed, then each
// thing that went wrong, one line each (or "Warnings: none").
void WriteSummary(const BootRecord& r, TextOut& out);

// Non-zero NVS fields of the area (named fields only).
size_t ChangedNvsFields(const BootRecord& r);

}  // namespace sim
