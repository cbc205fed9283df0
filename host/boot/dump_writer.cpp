/*
 * Writes what one boot leaves behind into an output folder: AfterBoot dumps the firmware tables
 * and memories, and WriteReport adds the JSON report and the timeline drawn from it. Without a
 * folder both return at once. Failed writes throw, except for a refused SMBIOS dump, which is kept
 * as a message.
 */
#include "boot/dump_writer.h"

#include <fstream>

#include "boot/acpi_report.h"
#include "boot/timeline_svg.h"
#include "firmware/firmware.h"
#include "machine/machine.h"

namespace sim {
namespace {

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

DumpWriter::DumpWriter(std::optional<std::filesystem::path> out_dir, int boot, bool numbered,
                       std::string smbios_input)
    : dir_(std::move(out_dir)),
      boot_(boot),
      numbered_(numbered),
      smbios_input_(std::move(smbios_input)) {
  if (dir_) {
    std::filesystem::create_directories(*dir_);
  }
}

std::filesystem::path DumpWriter::PathFor(const std::string& name) const {
  // Needs a folder, which the callers check first. Boot 2 of a numbered run gives
  // "boot2-cmos.bin", so that boots do not overwrite each other.
  return *dir_ / (numbered_ ? "boot" + std::to_string(boot_) + "-" + name : name);
}

void DumpWriter::AfterBoot(Firmware& firmware, Machine& board) {
  if (!dir_) {
    return;
  }
  // A refusal is noted with the input it came from, and the remaining dumps are still written.
  try {
    firmware.smbios().WriteDump(PathFor("smbios.bin"));
  } catch (const std::runtime_error& e) {
    refusal_ = smbios_input_ + ": " + PathFor("smbios.bin").string() + " not written: " + e.what();
  }
  WriteBytes(PathFor("cmos.bin"), board.CmosBytes());
  const EcRam& ec_ram = board.ec().ram();
  WriteBytes(PathFor("ec-ram.bin"), std::vector<uint8_t>(ec_ram.begin(), ec_ram.end()));
  const std::vector<uint8_t> dsdt = CurrentDsdt(firmware);
  if (!dsdt.empty()) WriteBytes(PathFor("dsdt.aml"), dsdt);
  const std::vector<FacsCopy>& facs = firmware.acpi().facs();
  for (size_t i = 0; i < facs.size(); ++i) {
    // The files count from 1, and each takes the 64 bytes at the table's address.
    WriteBytes(PathFor("facs" + std::to_string(i + 1) + ".bin"),
               std::vector<uint8_t>(facs[i].address, facs[i].address + 64));
  }
  if (auto area = NvsAreaBytes(firmware)) WriteBytes(PathFor("nvs.bin"), *area);
}

void DumpWriter::WriteReport(const nlohmann::json& report) const {
  if (!dir_) {
    return;
  }
  std::ofstream out(PathFor("report.json"), std::ios::trunc);
  out << report.dump(2) << "\n";
  if (!out) {
    throw std::runtime_error("cannot write " + PathFor("report.json").string());
  }
  std::ofstream svg(PathFor("timeline.svg"), std::ios::trunc);
  WriteTimelineSvg(report, svg);
  if (!svg) {
    throw std::runtime_error("cannot write " + PathFor("timeline.svg").string());
  }
}

}  // namespace sim
