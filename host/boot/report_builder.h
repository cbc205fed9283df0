// Turns what the firmware, the machine and the trace saw during one boot into the JSON report.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/driver_module.h"
#include "boot/hook_trace.h"
#include "firmware/guid.h"
#include "profile/profile.h"

namespace sim {

class Firmware;
class Machine;
class SmbiosUpdateLog;

struct ReportInputs {
  const profile::Profile& machine;
  int boot_number;
  const DriverModule& module;
  Firmware& firmware;
  Machine& board;
  const HookTrace& trace;
  const std::vector<uint8_t>& cmos_before;
  EFI_STATUS entry_status;
  bool halted;
  uint64_t spent_ns;
  uint64_t host_ns = 0;  // host time of the boot itself, without building this report
  // The SMBIOS table as the firmware core built it, before the driver started.
  const std::vector<std::vector<uint8_t>>* smbios_before = nullptr;
  // Every SMBIOS structure update the driver made.
  const SmbiosUpdateLog* smbios_updates = nullptr;
};

nlohmann::json BuildReport(const ReportInputs& in);
// The sections that come from the simulated firmware: events, variables, SMBIOS, S3 script, pool.
void AddFirmwareSections(const ReportInputs& in, nlohmann::json& report);
// Where the time went: each callback and hook in simulated and host time, the moments, EC
// transactions and delays along simulated time.
nlohmann::json TimingSection(const ReportInputs& in);
// The boot-time tasks (NVS fields, ready-to-boot signals), the SPD check and where a halt was.
void AddBootTaskSections(const ReportInputs& in, nlohmann::json& report);

// Helpers shared by the report's sections.
std::string Hex(const uint8_t* data, size_t size);
std::string HexByte(uint64_t value, int digits = 2);
std::string StatusText(EFI_STATUS status);
// Bytes from the machine as text: printable ASCII as it is, any other byte (and the backslash)
// as \xNN, so that the report stays valid UTF-8 whatever the tables and product data hold.
std::string ReportText(const uint8_t* data, size_t size);
inline std::string ReportText(const std::vector<uint8_t>& bytes) {
  return ReportText(bytes.data(), bytes.size());
}

}  // namespace sim
