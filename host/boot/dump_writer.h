// Writes a boot's report and binary dumps for other tools into the output folder: the report as
// JSON, its timeline as SVG, the SMBIOS table as `dmidecode --from-dump` reads it, the CMOS and EC
// RAM images, the patched DSDT (dsdt.aml, for `iasl -d`), each FACS and the NVS area. An SMBIOS
// table that its entry point cannot describe is not written; the other files still are, and
// refusal() says why, naming the input that gave the entry point.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "boot/boot_runner.h"

namespace sim {

class DumpWriter : public BootInspector {
 public:
  // `smbios_input` names where the SMBIOS entry point came from (a dump file or the profile).
  DumpWriter(std::optional<std::filesystem::path> out_dir, int boot, bool numbered,
             std::string smbios_input);
  void AfterBoot(Firmware& firmware, Machine& board) override;
  void WriteReport(const nlohmann::json& report) const;
  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  std::filesystem::path PathFor(const std::string& name) const;
  std::optional<std::filesystem::path> dir_;
  int boot_;
  bool numbered_;
  std::string smbios_input_;
  std::optional<std::string> refusal_;
};

}  // namespace sim
