#include "boot/smbios_update_log.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "smbios/smbios_editor.h"

namespace sim {

SmbiosUpdateLog::SmbiosUpdateLog(const DriverModule& module, HookTrace& trace)
    : trace_(trace), record_(module.observed().Address(Observed::kSmbiosLastUpdate)) {
  trace.OnReturnFrom(module.observed().Address(Observed::kUpdateSmbiosStructure),
                     [this] { Capture(); });
}

void SmbiosUpdateLog::Capture() {
  SMBIOS_UPDATE_CALL record;
  std::memcpy(&record, record_, sizeof record);
  SmbiosUpdateCall call;
  call.moment = trace_.moment();
  call.type = record.Type;
  call.target = record.Target;
  call.mode = record.Mode;
  call.found = record.Position < SMBIOS_UPDATE_POSITIONS;
  call.position = record.Position;
  call.result = record.Result;
  const auto* data = static_cast<const uint8_t*>(record.Data);
  call.has_value =
      data != nullptr && (IsTextMode(record.Mode) || SmbiosUpdateFieldWidth(record.Mode) != 0);
  if (call.has_value && IsTextMode(record.Mode)) {
    const size_t length = strnlen(reinterpret_cast<const char*>(data), kMaxText + 1);
    call.value_truncated = length > kMaxText;
    call.value.assign(data, data + std::min(length, kMaxText));
  } else if (call.has_value) {
    call.value.assign(data, data + SmbiosUpdateFieldWidth(record.Mode));
  }
  calls_.push_back(std::move(call));
}

bool SmbiosUpdateLog::IsTextMode(uint64_t mode) {
  return mode == SmbiosUpdateString || mode == SmbiosUpdateOemString;
}

const char* SmbiosUpdateLog::ModeName(uint64_t mode) {
  switch (mode) {
    case SmbiosUpdateString:
      return "string";
    case SmbiosUpdateByte:
      return "byte";
    case SmbiosUpdateWord:
      return "word";
    case SmbiosUpdate16Bytes:
      return "16 bytes";
    case SmbiosUpdateOemString:
      return "OEM string";
    case SmbiosUpdate8Bytes:
      return "8 bytes";
    default:
      return "unknown (written back unchanged)";
  }
}

const char* SmbiosUpdateLog::ResultName(uint8_t result) {
  static const char* const kNames[] = {
      "written",
      "no structure of the type among positions 0 to 254",
      "structure malformed",
      "field outside the formatted area",
      "no such string",
      "edit too long",
      "no memory",
      "no value",
      "refused by the SMBIOS protocol",
  };
  static_assert(std::size(kNames) == SmbiosUpdateNotStored + 1, "a name for every result");
  return result < std::size(kNames) ? kNames[result] : "unknown result";
}

}  // namespace sim
