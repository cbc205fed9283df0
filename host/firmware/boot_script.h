// The boot-script-save and S3 save-state protocols of the simulated firmware: they record the
// S3 resume script entries they are given. I/O writes are understood; other op-codes are
// answered EFI_UNSUPPORTED, as their argument lists are not read. Every argument is checked as
// the firmware service checks it; a call that is refused adds nothing to the script and is kept
// apart, with its status, for the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/efi_protocols.h"

namespace sim {

inline constexpr EFI_GUID kS3SaveStateProtocolGuid = {
    0x320AFE62, 0xE593, 0x49CB, {0xA9, 0xF1, 0xD4, 0xC2, 0xF4, 0xAF, 0x01, 0x4C}};

struct ScriptEntry {
  std::string source;       // "boot-script-save" or "s3-save-state"
  uint16_t table_name = 0;  // boot-script-save only
  uint64_t opcode = 0;
  uint32_t width = 0;  // as passed; only 0 to 3 (8 to 64 bits) are ever recorded
  uint64_t address = 0;
  uint64_t count = 0;
  std::vector<uint8_t> data;  // count elements of the width
  EFI_STATUS status = EFI_SUCCESS;
};

class BootScriptRecorder {
 public:
  BootScriptRecorder();
  BootScriptRecorder(const BootScriptRecorder&) = delete;
  BootScriptRecorder& operator=(const BootScriptRecorder&) = delete;

  // Largest I/O write the fakes accept, in elements.
  static constexpr uint64_t kMaxCount = 4096;

  EFI_BOOT_SCRIPT_SAVE_PROTOCOL* boot_script_save() { return &save_; }
  EFI_S3_SAVE_STATE_PROTOCOL* s3_save_state() { return &s3_; }

  // Records an I/O write; `buffer` holds count elements of the width.
  EFI_STATUS RecordIoWrite(ScriptEntry entry, const void* buffer);
  // Keeps a call that the script does not take, answered with `status`.
  EFI_STATUS Refuse(ScriptEntry entry, EFI_STATUS status);
  const std::vector<ScriptEntry>& entries() const { return entries_; }
  const std::vector<ScriptEntry>& refused() const { return refused_; }

 private:
  EFI_BOOT_SCRIPT_SAVE_PROTOCOL save_{};
  EFI_S3_SAVE_STATE_PROTOCOL s3_{};
  std::vector<ScriptEntry> entries_;
  std::vector<ScriptEntry> refused_;
};

}  // namespace sim
