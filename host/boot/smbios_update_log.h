// Every SMBIOS structure update the driver makes, in order: what it asked for (type, target,
// mode, value) and whether the structure was written or why not. The driver keeps its last
// update's request and outcome; the log reads that record each time the update returns, while
// the value the driver passed is still in its buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boot/driver_module.h"
#include "boot/hook_trace.h"

namespace sim {

struct SmbiosUpdateCall {
  std::string moment;  // what the host was doing when the driver made the update
  uint8_t type = 0;
  uint8_t target = 0;
  uint64_t mode = 0;
  bool has_value = false;        // false: the driver passed no value
  std::vector<uint8_t> value;    // a field's bytes, or a string's characters without the zero
  bool value_truncated = false;  // a string longer than kMaxText
  bool found = false;            // a structure of the type was found, at `position`
  uint16_t position = 0;
  uint8_t result = 0;  // the driver's SMBIOS_UPDATE_RESULT
};

class SmbiosUpdateLog {
 public:
  static constexpr size_t kMaxText = 1024;
  // Watches `module`'s update function and record (observed symbols) through `trace`.
  SmbiosUpdateLog(const DriverModule& module, HookTrace& trace);
  SmbiosUpdateLog(const SmbiosUpdateLog&) = delete;
  SmbiosUpdateLog& operator=(const SmbiosUpdateLog&) = delete;

  const std::vector<SmbiosUpdateCall>& calls() const { return calls_; }

 private:
  void Capture();

  const HookTrace& trace_;
  const void* record_ = nullptr;
  std::vector<SmbiosUpdateCall> calls_;
};

}  // namespace sim
