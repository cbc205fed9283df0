// The sections of the text report after its summary, each written from the boot record.
#pragma once

#include <ostream>

#include "boot/boot_record.h"
#include "report/text_format.h"

namespace sim {

void WriteActivity(const BootRecord& r, const TextOptions& options, std::ostream& out);
void WriteEcTraffic(const BootRecord& r, const TextOptions& options, std::ostream& out);
void WriteVariables(const BootRecord& r, const TextOptions& options, std::ostream& out);
void WriteSmbios(const BootRecord& r, const TextOptions& options, std::ostream& out);
void WriteAcpi(const BootRecord& r, const TextOptions& options, std::ostream& out);
void WriteMachine(const BootRecord& r, const TextOptions& options, std::ostream& out);

}  // namespace sim
