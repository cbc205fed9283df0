// The E and F segments, 0xE0000..0xFFFFF: 128 KiB of shadow RAM that starts zeroed and writable.
// The host's legacy-region protocol locks and unlocks ranges of it; a write that reaches a locked
// byte is not applied to that byte and is recorded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "machine/bounded_log.h"

namespace sim {

struct BlockedWrite {
  uint64_t time_ns = 0;
  uint64_t address = 0;
  uint32_t value = 0;
  uint8_t width = 1;
};

class LegacySegments {
 public:
  static constexpr uint64_t kBase = 0xE0000;
  static constexpr size_t kSize = 0x20000;

  // Ranges are physical addresses; the parts outside the F segment are ignored.
  void Lock(uint64_t start, uint64_t length) { SetLocked(start, length, true); }
  void Unlock(uint64_t start, uint64_t length) { SetLocked(start, length, false); }
  bool IsLocked(uint64_t address) const;
  // Every byte of the range (clipped to the segments) is locked.
  bool IsRangeLocked(uint64_t start, uint64_t length) const;

  LegacySegments();
  ~LegacySegments();
  LegacySegments(LegacySegments&&) = default;

  uint8_t Read(size_t offset) const { return bytes_[offset % kSize]; }
  // A write of `width` bytes at `offset` from a CPU access: the unlocked bytes are applied; if
  // any byte was locked the access is recorded.
  void Write(size_t offset, unsigned width, uint32_t value, uint64_t time_ns);

  std::span<const uint8_t, kSize> bytes() const {
    return std::span<const uint8_t, kSize>(bytes_.get(), kSize);
  }
  const BoundedLog<BlockedWrite>& blocked_writes() const { return blocked_; }

 private:
  void SetLocked(uint64_t start, uint64_t length, bool locked);

  // A private anonymous mapping: zeroed by the kernel and paged in only where a boot touches it
  // (a few hundred bytes of the 128 KiB), where heap memory would be cleared in full. When the
  // segments go, the bytes written are zeroed and the mapping is kept for the next boot's.
  struct Release {
    void operator()(uint8_t* bytes) const;
  };
  std::unique_ptr<uint8_t[], Release> bytes_;
  // The bytes that writes changed: [written_begin_, written_end_).
  size_t written_begin_ = kSize;
  size_t written_end_ = 0;
  bool LockedAt(size_t offset) const { return (locked_[offset / 64] >> (offset % 64)) & 1; }

  // One bit per byte, 64 to a word, so that locking the 128 KiB is 2048 word writes.
  std::array<uint64_t, kSize / 64> locked_{};
  BoundedLog<BlockedWrite> blocked_;
};

}  // namespace sim
