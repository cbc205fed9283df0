// Writes a boot's report and binary dumps for other tools into an output folder, all from the
// boot's record: the report as JSON, its timeline as SVG, the SMBIOS table as
// `dmidecode --from-dump` reads it, the CMOS and EC RAM images, the patched DSDT (dsdt.aml, for
// `iasl -d`), each FACS and the NVS area.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "boot/boot_record.h"
#include "report/json_out.h"

namespace sim {

struct DumpPlace {
  std::filesystem::path dir;
  bool numbered = false;  // "boot<N>-" before each name, for runs of several boots
  std::string smbios_input = "the profile";  // where the SMBIOS entry point came from
};

// Writes every file; throws std::runtime_error when one cannot be written. An SMBIOS table that
// its entry point cannot describe is not written, the other files still are, and the reason comes
// back, naming the input that gave the entry point.
std::optional<std::string> WriteBootFiles(const BootRecord& record, const DumpPlace& place,
                                          const JsonOptions& options = {});

}  // namespace sim
