/*
 * Hands out, for index 0, a pointer into the provider's own zero-filled record, which therefore
 * stays usable no longer than the provider itself.
 */
#include "firmware/platform_record.h"

namespace sim {
namespace {

EFI_STATUS EFIAPI GetPlatformRecord(PLATFORM_RECORD_PROTOCOL* self, UINTN index, VOID** record) {
  // Valid because protocol is the first member of Instance.
  auto* instance = reinterpret_cast<PlatformRecordProvider::Instance*>(self);
  return instance->owner->Get(index, record);
}

}  // namespace

PlatformRecordProvider::PlatformRecordProvider(const profile::PlatformRecord& record)
    : has_record_(record.record), record_(kRecordSize, 0) {
  instance_.protocol.GetPlatformRecord = GetPlatformRecord;
  instance_.owner = this;
  record_[PLATFORM_RECORD_BYTE_OFFSET] = record.byte_14;
}

EFI_STATUS PlatformRecordProvider::Get(UINTN index, void** record) {
  // Counted before the checks, so refused calls are included.
  ++calls_;
  if (record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (!has_record_ || index != 0) {
    *record = nullptr;
    return EFI_NOT_FOUND;
  }
  *record = record_.data();
  return EFI_SUCCESS;
}

}  // namespace sim
