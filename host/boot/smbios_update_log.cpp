/*
 * Keeps a list of the driver's SMBIOS updates by copying the driver's last-update record each time
 * the update function returns. The constructor finds both symbols and registers Capture with the
 * trace; Capture then turns the record into one entry of calls_.
 */
#include "boot/smbios_update_log.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "decode/smbios_update_modes.h"

namespace sim {

SmbiosUpdateLog::SmbiosUpdateLog(const DriverModule& module, HookTrace& trace)
    : trace_(trace), record_(module.observed().Address(Observed::kSmbiosLastUpdate)) {
  // The callback holds `this`, so the log must stay alive for as long as the trace may call it.
  trace.OnReturnFrom(module.observed().Address(Observed::kUpdateSmbiosStructure),
                     [this] { Capture(); });
}

void SmbiosUpdateLog::Capture() {
  decode::SmbiosUpdateRecord record;
  std::memcpy(&record, record_, sizeof record);
  SmbiosUpdateCall call;
  call.moment = trace_.moment();
  call.type = record.type;
  call.target = record.target;
  call.mode = record.mode;
  // A position at or above the limit means that no structure was found; the raw number is kept
  // either way.
  call.found = record.position < decode::kSmbiosUpdatePositions;
  call.position = record.position;
  call.result = record.result;
  const auto* data = static_cast<const uint8_t*>(record.data);
  const bool text = decode::IsSmbiosTextMode(record.mode);
  const uint32_t width = decode::SmbiosUpdateFieldWidth(record.mode);
  call.has_value = data != nullptr && (text || width != 0);
  if (call.has_value && text) {
    // Looking one character past the limit tells a string of exactly 1024, which is whole, from a
    // longer one, which is cut to 1024 and marked.
    const size_t length = strnlen(reinterpret_cast<const char*>(data), kMaxText + 1);
    call.value_truncated = length > kMaxText;
    call.value.assign(data, data + std::min(length, kMaxText));
  } else if (call.has_value) {
    call.value.assign(data, data + width);
  }
  calls_.push_back(std::move(call));
}

}  // namespace sim
