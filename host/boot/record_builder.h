// Takes what the firmware, the machine and the trace saw during one boot into its record, once
// the boot has ended and before the firmware and the machine are torn down.
#pragma once

#include <cstdint>
#include <vector>

#include "boot/boot_record.h"
#include "boot/driver_module.h"
#include "boot/hook_trace.h"
#include "profile/profile.h"

namespace sim {

class Firmware;
class Machine;
class SmbiosUpdateLog;

struct RecordInputs {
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
  uint64_t host_ns = 0;  // host time of the boot itself, without building the record
  // The SMBIOS table as the firmware core built it, before the driver started.
  const std::vector<std::vector<uint8_t>>* smbios_before = nullptr;
  // Every SMBIOS structure update the driver made.
  const SmbiosUpdateLog* smbios_updates = nullptr;
};

BootRecord BuildRecord(const RecordInputs& in);
// The parts that come from the simulated firmware: events, variables, SMBIOS, S3 script, pool.
void RecordFirmware(const RecordInputs& in, BootRecord& record);
// SMBIOS updates and changes, the battery record, the legacy identification area.
void RecordIdentity(const RecordInputs& in, BootRecord& record);
// The NVS area, the DSDT, the configuration digest and the FACS copies.
void RecordAcpi(const RecordInputs& in, BootRecord& record);
// The ready-to-boot signals, the NVS fields, the SPD check and where a halt was.
void RecordBootTasks(const RecordInputs& in, BootRecord& record);

// The value of a variable in the store after the boot.
std::optional<Bytes> StoredVariable(const RecordInputs& in, const std::u16string& name,
                                    const EFI_GUID& guid);

}  // namespace sim
