#include "firmware/legacy_region.h"

namespace sim {

LegacyRegion::LegacyRegion(LegacySegments& segments)
    : segments_(segments), instance_{{&Decode, &Lock, &BootLock, &UnLock}, this} {}

LegacyRegion* LegacyRegion::Owner(EFI_LEGACY_REGION_PROTOCOL* This) {
  return This == nullptr ? nullptr : reinterpret_cast<Instance*>(This)->owner;
}

EFI_STATUS LegacyRegion::Apply(LegacyRegionCall::Kind kind, UINT32 start, UINT32 length,
                               UINT32* granularity) {
  const uint64_t end = uint64_t{start} + length;
  EFI_STATUS status = EFI_SUCCESS;
  if (length == 0 || start < kRegionStart || end > kRegionEnd) {
    status = EFI_INVALID_PARAMETER;
  } else if (kind == LegacyRegionCall::Kind::kUnlock) {
    segments_.Unlock(start, length);
  } else {
    segments_.Lock(start, length);
  }
  // The simulated shadow memory is controlled byte by byte.
  if (status == EFI_SUCCESS && granularity != nullptr) *granularity = 1;
  calls_.push_back({kind, start, length, status});
  return status;
}

EFI_STATUS EFIAPI LegacyRegion::Decode(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start,
                                       UINT32 Length, BOOLEAN*) {
  LegacyRegion* self = Owner(This);
  if (self == nullptr) return EFI_INVALID_PARAMETER;
  self->calls_.push_back({LegacyRegionCall::Kind::kDecode, Start, Length, EFI_UNSUPPORTED});
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI LegacyRegion::Lock(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start, UINT32 Length,
                                     UINT32* Granularity) {
  LegacyRegion* self = Owner(This);
  return self == nullptr ? EFI_INVALID_PARAMETER
                         : self->Apply(LegacyRegionCall::Kind::kLock, Start, Length, Granularity);
}

EFI_STATUS EFIAPI LegacyRegion::BootLock(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start,
                                         UINT32 Length, UINT32* Granularity) {
  LegacyRegion* self = Owner(This);
  return self == nullptr
             ? EFI_INVALID_PARAMETER
             : self->Apply(LegacyRegionCall::Kind::kBootLock, Start, Length, Granularity);
}

EFI_STATUS EFIAPI LegacyRegion::UnLock(EFI_LEGACY_REGION_PROTOCOL* This, UINT32 Start,
                                       UINT32 Length, UINT32* Granularity) {
  LegacyRegion* self = Owner(This);
  return self == nullptr ? EFI_INVALID_PARAMETER
                         : self->Apply(LegacyRegionCall::Kind::kUnlock, Start, Length, Granularity);
}

}  // namespace sim
