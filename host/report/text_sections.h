// The sections of the text report after its summary, each written from the boot record.
#pragma once

#include "boot/boot_record.h"
#include "report/text_format.h"
#include "report/text_out.h"

namespace sim {

void WriteActivity(const BootRecord& r, const TextOptions& options, TextOut& out);
void WriteEcTraffic(const BootRecord& r, const TextOptions& options, TextOut& out);
void WriteVariables(const BootRecord& r, const TextOptions& options, TextOut& out);
void WriteSmbios(const BootRecord& r, const TextOptions& options, TextOut& out);
void WriteAcpi(const BootRecord& r, const TextOptions& options, TextOut& out);
void WriteMachine(const BootRecord& r, const TextOptions& options, TextOut& out);

}  // namespace sim
