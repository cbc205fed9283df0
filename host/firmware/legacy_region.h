// The legacy-region protocol of the simulated firmware, over the machine's E and F segments:
// Lock and BootLock make a range read-only, UnLock writable again, Decode is not offered. Every
// call is recorded with its range and result. The protocol controls either exactly the bytes asked
// for, or, like a chipset's programmable attribute registers, the whole shadow blocks the range
// touches: 16 KiB blocks below 0xF0000 and the F segment as one 64 KiB block, the granularity
// reported being the largest block touched.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/legacy_segments.h"
#include "platform/efi_protocols.h"
#include "profile/profile.h"

namespace sim {

struct LegacyRegionCall {
  enum class Kind : uint8_t { kLock, kBootLock, kUnlock, kDecode } kind;
  uint32_t start = 0;
  uint32_t length = 0;
  EFI_STATUS status = EFI_SUCCESS;
};

class LegacyRegion {
 public:
  using LockUnit = profile::FirmwareRules::LegacyLock;
  explicit LegacyRegion(LegacySegments& segments, LockUnit unit = LockUnit::kBytes);
  LegacyRegion(const LegacyRegion&) = delete;
  LegacyRegion& operator=(const LegacyRegion&) = delete;

  EFI_LEGACY_REGION_PROTOCOL* protocol() { return &instance_.protocol; }
  const std::vector<LegacyRegionCall>& calls() const { return calls_; }

  // The shadow range below 1 MiB that the protocol accepts (C, D, E and F segments); only the E
  // and F segments hold memory.
  static constexpr uint32_t kRegionStart = 0xC0000;
  static constexpr uint32_t kRegionEnd = 0x100000;
  static constexpr uint32_t kFSegment = 0xF0000;
  static constexpr uint32_t kShadowBlock = 0x4000;
  static constexpr uint32_t kFSegmentBlock = 0x10000;

 private:
  struct Instance {
    EFI_LEGACY_REGION_PROTOCOL protocol;
    LegacyRegion* owner;
  };
  static LegacyRegion* Owner(EFI_LEGACY_REGION_PROTOCOL* This);
  static EFI_STATUS EFIAPI Decode(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start, UINT32 Length,
                                  BOOLEAN* On);
  static EFI_STATUS EFIAPI Lock(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start, UINT32 Length,
                                UINT32* Granularity);
  static EFI_STATUS EFIAPI BootLock(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start, UINT32 Length,
                                    UINT32* Granularity);
  static EFI_STATUS EFIAPI UnLock(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start, UINT32 Length,
                                  UINT32* Granularity);
  EFI_STATUS Apply(LegacyRegionCall::Kind kind, UINT32 start, UINT32 length, UINT32* granularity);

  LegacySegments& segments_;
  LockUnit unit_;
  Instance instance_;
  std::vector<LegacyRegionCall> calls_;
};

}  // namespace sim
