/*
 * Implements the protocol as static entry points that recover their object from the protocol
 * pointer. Lock, BootLock and UnLock differ in the kind they pass to Apply, which checks the
 * range, widens it to blocks if so configured, changes the segments and records the call. Decode
 * records its call and refuses. The record holds the range as asked for, not the widened one, and
 * a call with a null This leaves no record.
 */
#include "firmware/legacy_region.h"

#include <algorithm>

namespace sim {

namespace {

uint32_t BlockSizeAt(uint32_t address) {
  return address >= LegacyRegion::kFSegment ? LegacyRegion::kFSegmentBlock
                                            : LegacyRegion::kShadowBlock;
}

}  // namespace

LegacyRegion::LegacyRegion(LegacySegments& segments, LockUnit unit)
    : segments_(segments), unit_(unit), instance_{{&Decode, &Lock, &BootLock, &UnLock}, this} {}

LegacyRegion* LegacyRegion::Owner(EFI_LEGACY_REGION_PROTOCOL* This) {
  // The cast holds because protocol is the first member of Instance; putting anything before it
  // would break each entry point.
  return This == nullptr ? nullptr : reinterpret_cast<Instance*>(This)->owner;
}

EFI_STATUS LegacyRegion::Apply(LegacyRegionCall::Kind kind, UINT32 start, UINT32 length,
                               UINT32* granularity) {
  // The sum is taken in 64 bits: 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 bits and pass the
  // end check.
  const uint64_t end = uint64_t{start} + length;
  EFI_STATUS status = EFI_SUCCESS;
  uint32_t unit = 1;
  if (length == 0 || start < kRegionStart || end > kRegionEnd) {
    status = EFI_INVALID_PARAMETER;
  } else {
    uint64_t first = start, last = end;  // last: one past the range
    if (unit_ == LockUnit::kShadowBlocks) {
      const uint32_t first_block = BlockSizeAt(start);
      // The last byte picks the block, not the end, so a range that stops at 0xF0000 does not draw
      // in the F segment. For start 0xEFFFF and length 2, first becomes 0xEC000, last 0x100000 and
      // unit 0x10000.
      const uint32_t last_block = BlockSizeAt(static_cast<uint32_t>(end - 1));
      first = start - start % first_block;
      last = (end - 1) - (end - 1) % last_block + last_block;
      unit = std::max(first_block, last_block);  // the largest block the range touches
    }
    // BootLock takes the same path as Lock; the two differ just in the recorded kind.
    if (kind == LegacyRegionCall::Kind::kUnlock) {
      segments_.Unlock(first, last - first);
    } else {
      segments_.Lock(first, last - first);
    }
  }
  // On failure the caller's granularity is left untouched.
  if (status == EFI_SUCCESS && granularity != nullptr) *granularity = unit;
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
