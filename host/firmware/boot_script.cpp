#include "firmware/boot_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/firmware.h"

namespace sim {

namespace {

BootScriptRecorder& Recorder() {
  Firmware* fw = Firmware::Current();
  if (fw == nullptr) {
    std::fprintf(stderr, "boot-script protocol called with no simulated firmware in place\n");
    std::abort();
  }
  return fw->boot_script();
}

// Reads the I/O write's variable part (width, address, count, buffer) and records it.
EFI_STATUS RecordFromArgs(ScriptEntry entry, __builtin_ms_va_list& args) {
  if (entry.opcode != EFI_BOOT_SCRIPT_IO_WRITE_OPCODE) {
    return Recorder().RecordOther(std::move(entry));
  }
  entry.width = __builtin_va_arg(args, UINT32);
  entry.address = __builtin_va_arg(args, UINT64);
  entry.count = __builtin_va_arg(args, UINTN);
  const void* buffer = __builtin_va_arg(args, const void*);
  return Recorder().RecordIoWrite(std::move(entry), buffer);
}

EFI_STATUS EFIAPI BootScriptWrite(EFI_BOOT_SCRIPT_SAVE_PROTOCOL*, UINT16 table, UINT16 opcode,
                                  ...) {
  ScriptEntry entry;
  entry.source = "boot-script-save";
  entry.table_name = table;
  entry.opcode = opcode;
  if (table != EFI_ACPI_S3_RESUME_SCRIPT_TABLE) {
    entry.status = EFI_INVALID_PARAMETER;
    return Recorder().RecordOther(std::move(entry));
  }
  // The last named argument is 16 bits wide; under the UEFI calling convention every argument
  // takes a full 8-byte slot, so the variable part still starts at the next slot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wvarargs"
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, opcode);
#pragma GCC diagnostic pop
  EFI_STATUS status = RecordFromArgs(std::move(entry), args);
  __builtin_ms_va_end(args);
  return status;
}

EFI_STATUS EFIAPI BootScriptCloseTable(EFI_BOOT_SCRIPT_SAVE_PROTOCOL*, UINT16,
                                       EFI_PHYSICAL_ADDRESS*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI S3SaveStateWrite(const EFI_S3_SAVE_STATE_PROTOCOL*, UINTN opcode, ...) {
  ScriptEntry entry;
  entry.source = "s3-save-state";
  entry.opcode = opcode;
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, opcode);
  EFI_STATUS status = RecordFromArgs(std::move(entry), args);
  __builtin_ms_va_end(args);
  return status;
}

EFI_STATUS EFIAPI S3SaveStateUnsupported() {
  return EFI_UNSUPPORTED;
}

}  // namespace

BootScriptRecorder::BootScriptRecorder() {
  save_.Write = BootScriptWrite;
  save_.CloseTable = BootScriptCloseTable;
  s3_.Write = S3SaveStateWrite;
  s3_.Insert = reinterpret_cast<void*>(&S3SaveStateUnsupported);
  s3_.Label = reinterpret_cast<void*>(&S3SaveStateUnsupported);
  s3_.Compare = reinterpret_cast<void*>(&S3SaveStateUnsupported);
}

EFI_STATUS BootScriptRecorder::RecordIoWrite(ScriptEntry entry, const void* buffer) {
  if (entry.width > EfiBootScriptWidthUint64 || entry.count == 0 || entry.count > kMaxCount ||
      buffer == nullptr) {
    entry.status = EFI_INVALID_PARAMETER;
  } else {
    size_t bytes = entry.count << entry.width;
    auto* p = static_cast<const uint8_t*>(buffer);
    entry.data.assign(p, p + bytes);
    entry.status = EFI_SUCCESS;
  }
  EFI_STATUS status = entry.status;
  entries_.push_back(std::move(entry));
  return status;
}

EFI_STATUS BootScriptRecorder::RecordOther(ScriptEntry entry) {
  if (entry.status == EFI_SUCCESS) {
    entry.status = EFI_UNSUPPORTED;
  }
  EFI_STATUS status = entry.status;
  entries_.push_back(std::move(entry));
  return status;
}

}  // namespace sim
