// The platform record protocol: GetPlatformRecord hands out the platform information record,
// whose byte 0x14 the profile sets, or no record.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/efi_platform_record.h"
#include "profile/profile.h"

namespace sim {

class PlatformRecordProvider {
 public:
  static constexpr size_t kRecordSize = 0x40;

  explicit PlatformRecordProvider(const profile::PlatformRecord& record);
  PlatformRecordProvider(const PlatformRecordProvider&) = delete;
  PlatformRecordProvider& operator=(const PlatformRecordProvider&) = delete;

  PLATFORM_RECORD_PROTOCOL* protocol() { return &instance_.protocol; }
  uint32_t calls() const { return calls_; }

  struct Instance {
    PLATFORM_RECORD_PROTOCOL protocol;
    PlatformRecordProvider* owner;
  };
  EFI_STATUS Get(UINTN index, void** record);

 private:
  Instance instance_;
  bool has_record_;
  std::vector<uint8_t> record_;
  uint32_t calls_ = 0;
};

}  // namespace sim
