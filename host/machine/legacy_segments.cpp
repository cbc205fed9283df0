/*
 * Backs the segments with a mapping taken from a small store of zeroed ones, or a fresh one when
 * none is kept. Writes widen a single dirty range, which the destructor clears before the mapping
 * goes back to the store. Lock ranges are clipped to the segments and turned into bit offsets from
 * kBase, and Write checks those bits byte by byte.
 */
#include "machine/legacy_segments.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "support/kept_mappings.h"

namespace sim {
namespace {

// As many as a program has alive at once (one a boot; a test holds a few).
KeptMappings& Kept() {
  static auto* kept = new KeptMappings(8);  // never destroyed: segments may outlive statics
  return *kept;
}

}  // namespace

LegacySegments::LegacySegments() {
  void* bytes = Kept().Take();
  if (bytes == nullptr) {
    bytes = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
  }
  bytes_.reset(static_cast<uint8_t*>(bytes));
}

// Runs before bytes_ releases the mapping, so what goes back to Kept() is zeroed again. A
// moved-from object has a null bytes_, so its leftover range is skipped.
LegacySegments::~LegacySegments() {
  if (bytes_ != nullptr && written_end_ > written_begin_) {
    std::memset(bytes_.get() + written_begin_, 0, written_end_ - written_begin_);
  }
}

void LegacySegments::Release::operator()(uint8_t* bytes) const {
  if (!Kept().Keep(bytes, kSize)) munmap(bytes, kSize);
}

void LegacySegments::SetLocked(uint64_t start, uint64_t length, bool locked) {
  const uint64_t end = length > UINT64_MAX - start ? UINT64_MAX : start + length;
  const uint64_t first = std::max(start, kBase);
  const uint64_t last = std::min(end, kBase + kSize);
  for (uint64_t at = first - kBase, stop = last > first ? last - kBase : at; at < stop;) {
    const uint64_t bit = at % 64;
    const uint64_t count = std::min<uint64_t>(64 - bit, stop - at);
    // A shift by 64 is undefined, hence the separate full-word case. Offsets 60 to 69 take two
    // rounds: 4 bits from bit 60 of word 0, then mask 0x3F in word 1.
    const uint64_t mask = (count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1)) << bit;
    locked_[at / 64] = locked ? locked_[at / 64] | mask : locked_[at / 64] & ~mask;
    at += count;
  }
}

bool LegacySegments::IsLocked(uint64_t address) const {
  return address >= kBase && address < kBase + kSize && LockedAt(address - kBase);
}

// An empty range, or one wholly outside the segments, leaves nothing to test and counts as locked.
bool LegacySegments::IsRangeLocked(uint64_t start, uint64_t length) const {
  const uint64_t end = length > UINT64_MAX - start ? UINT64_MAX : start + length;
  const uint64_t first = std::max(start, kBase);
  const uint64_t last = std::min(end, kBase + kSize);
  for (uint64_t at = first - kBase, stop = last > first ? last - kBase : at; at < stop;) {
    if (at % 64 == 0 && stop - at >= 64) {
      if (locked_[at / 64] != ~uint64_t{0}) return false;
      at += 64;
    } else {
      if (!LockedAt(at)) return false;
      ++at;
    }
  }
  return true;
}

void LegacySegments::Write(size_t offset, unsigned width, uint32_t value, uint64_t time_ns) {
  bool blocked = false;
  for (unsigned i = 0; i < width; ++i) {
    const size_t at = (offset + i) % kSize;
    if (LockedAt(at)) {
      blocked = true;
    } else {
      bytes_[at] = static_cast<uint8_t>(value >> (8 * i));
      written_begin_ = std::min(written_begin_, at);
      written_end_ = std::max(written_end_, at + 1);
    }
  }
  if (blocked) blocked_.Add({time_ns, kBase + offset, value, static_cast<uint8_t>(width)});
}

}  // namespace sim
