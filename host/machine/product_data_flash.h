// The two 4 KiB product-data blocks of the system flash, mapped at 0xFFC41000 and 0xFFC42000.
// Read-only: writes are not applied and are logged. For tests the flash can read erased
// (all 0xFF) whatever it holds.
#pragma once

#include <array>
#include <cstdint>

#include "machine/bounded_log.h"
#include "profile/profile.h"

namespace sim {

struct FlashWrite {
  uint64_t time_ns = 0;
  uint64_t address = 0;
  uint32_t value = 0;
  uint8_t width = 1;
};

class ProductDataFlash {
 public:
  static constexpr uint64_t kBase = 0xFFC41000;  // first block; the second follows it
  static constexpr size_t kBlockSize = 4096;
  static constexpr size_t kSize = 2 * kBlockSize;

  ProductDataFlash(const profile::Bytes& first, const profile::Bytes& second);

  uint8_t Read(size_t offset) const { return reads_erased_ ? 0xFF : bytes_[offset % kSize]; }
  void RecordWrite(const FlashWrite& write) { writes_.Add(write); }
  void SetReadsErased(bool erased) { reads_erased_ = erased; }

  const BoundedLog<FlashWrite>& writes() const { return writes_; }

 private:
  std::array<uint8_t, kSize> bytes_{};
  bool reads_erased_ = false;
  BoundedLog<FlashWrite> writes_;
};

}  // namespace sim
