/*
 * Gives drivers two protocol tables whose Write functions turn a variable argument list into a
 * ScriptEntry. Both set the source and op-code, check that they were called on the current
 * firmware's own protocol, and pass the list to RecordFromArgs. The entry then ends in one of the
 * recorder's two lists, through RecordIoWrite or Refuse, and the status stored with it is the one
 * the driver gets.
 */
#include "firmware/boot_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/firmware.h"

namespace sim {

namespace {

// Looked up on each call, so the protocol functions hold no pointer to a recorder. Without a
// firmware there is no recorder to keep a refusal, hence the abort.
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
  // The reads below fit the argument types of an I/O write alone, so any other op-code must leave
  // before them; its entry keeps width, address and count at 0.
  if (entry.opcode != EFI_BOOT_SCRIPT_IO_WRITE_OPCODE) {
    return Recorder().Refuse(std::move(entry), EFI_UNSUPPORTED);
  }
  entry.width = __builtin_va_arg(args, UINT32);
  entry.address = __builtin_va_arg(args, UINT64);
  entry.count = __builtin_va_arg(args, UINTN);
  const void* buffer = __builtin_va_arg(args, const void*);
  return Recorder().RecordIoWrite(std::move(entry), buffer);
}

EFI_STATUS EFIAPI BootScriptWrite(EFI_BOOT_SCRIPT_SAVE_PROTOCOL* self, UINT16 table, UINT16 opcode,
                                  ...) {
  ScriptEntry entry;
  entry.source = "boot-script-save";
  entry.table_name = table;
  entry.opcode = opcode;
  if (self != Recorder().boot_script_save() || table != EFI_ACPI_S3_RESUME_SCRIPT_TABLE) {
    return Recorder().Refuse(std::move(entry), EFI_INVALID_PARAMETER);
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

EFI_STATUS EFIAPI S3SaveStateWrite(const EFI_S3_SAVE_STATE_PROTOCOL* self, UINTN opcode, ...) {
  ScriptEntry entry;
  entry.source = "s3-save-state";
  entry.opcode = opcode;
  if (self != Recorder().s3_save_state()) {
    return Recorder().Refuse(std::move(entry), EFI_INVALID_PARAMETER);
  }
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

// An I/O write needs a known width, 1 to kMaxCount elements, a buffer, and ports that all lie
// in the 64 KiB I/O space.
EFI_STATUS BootScriptRecorder::RecordIoWrite(ScriptEntry entry, const void* buffer) {
  constexpr uint64_t kIoSpaceEnd = 0x10000;
  // The order matters: width is at most 3 and count at most 4096 before the shift, so it yields no
  // more than 32768 and cannot wrap, and address is below the end before it is subtracted. One
  // 16-bit element (width 1) at 0xFFFE needs 2 of the 2 bytes left and passes; two elements need 4
  // and are refused.
  if (entry.width > EfiBootScriptWidthUint64 || entry.count == 0 || entry.count > kMaxCount ||
      buffer == nullptr || entry.address >= kIoSpaceEnd ||
      (entry.count << entry.width) > kIoSpaceEnd - entry.address) {
    return Refuse(std::move(entry), EFI_INVALID_PARAMETER);
  }
  size_t bytes = entry.count << entry.width;
  auto* p = static_cast<const uint8_t*>(buffer);
  // The bytes are copied, so the driver may reuse its buffer once the call returns.
  entry.data.assign(p, p + bytes);
  entry.status = EFI_SUCCESS;
  entries_.push_back(std::move(entry));
  return EFI_SUCCESS;
}

EFI_STATUS BootScriptRecorder::Refuse(ScriptEntry entry, EFI_STATUS status) {
  entry.status = status;
  refused_.push_back(std::move(entry));
  return status;
}

}  // namespace sim
