#include "machine/legacy_segments.h"

#include <algorithm>

namespace sim {

void LegacySegments::SetLocked(uint64_t start, uint64_t length, bool locked) {
  const uint64_t end = length > UINT64_MAX - start ? UINT64_MAX : start + length;
  const uint64_t first = std::max(start, kBase);
  const uint64_t last = std::min(end, kBase + kSize);
  for (uint64_t address = first; address < last; ++address) locked_[address - kBase] = locked;
}

bool LegacySegments::IsLocked(uint64_t address) const {
  return address >= kBase && address < kBase + kSize && locked_[address - kBase];
}

void LegacySegments::Write(size_t offset, unsigned width, uint32_t value, uint64_t time_ns) {
  bool blocked = false;
  for (unsigned i = 0; i < width; ++i) {
    const size_t at = (offset + i) % kSize;
    if (locked_[at]) {
      blocked = true;
    } else {
      bytes_[at] = static_cast<uint8_t>(value >> (8 * i));
    }
  }
  if (blocked) blocked_.Add({time_ns, kBase + offset, value, static_cast<uint8_t>(width)});
}

}  // namespace sim
