// Writes a boot's report and binary dumps for other tools into the output folder: the report as
// JSON, its timeline as SVG, the SMBIOS table as `dmidecode --from-dump` reads it, the CMOS and EC
// RAM images, the patched DSDT (dsdt.aml, for `iasl -d`), each FACS and the NVS area.
#pragma once

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "boot/boot_runner.h"

namespace sim {

class DumpWriter : public BootInspector {
 public:
  DumpWriter(std::optional<std::filesystem::path> out_dir, int boot, bool numbered);
  void AfterBoot(Firmware& firmware, Machine& board) override;
  void WriteReport(const nlohmann::json& report) const;

 private:
  std::filesystem::path PathFor(const std::string& name) const;
  std::optional<std::filesystem::path> dir_;
  int boot_;
  bool numbered_;
};

}  // namespace sim
