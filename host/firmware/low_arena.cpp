#include "firmware/low_arena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/kept_mappings.h"

namespace sim {

namespace {

constexpr size_t kAlignment = 16;

#if defined(__SANITIZE_ADDRESS__)
#define PD_ARENA_REDZONES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PD_ARENA_REDZONES 1
#endif
#endif
// Under the address sanitizer every block is followed by bytes that are not addressable (its
// rounding and a red zone), and freed blocks are not addressable either, so that a read past a
// block's end or of a freed block is reported as for the pool.
#ifdef PD_ARENA_REDZONES
constexpr size_t kRedZone = 32;
#else
constexpr size_t kRedZone = 0;
#endif
constexpr uint64_t k4GiB = 1ull << 32;

size_t RoundUp(size_t n) {
  return (n + kAlignment - 1) & ~(kAlignment - 1);
}

// Where the arena goes when that range is free, so that the addresses firmware tables hold (the
// NVS area's, in GNVS_PTR and the DSDT) are the same from run to run and reports can be compared.
constexpr uintptr_t kPreferredBase = 0x40000000;

// Arenas of the usual capacity are kept from boot to boot (as many as a program has alive at
// once: one a boot; a test holds a few); others are mapped and unmapped each time.
KeptMappings& Kept() {
  static auto* kept = new KeptMappings(8);  // never destroyed: arenas may outlive statics
  return *kept;
}

uint8_t* MapAtPreferredBase(size_t capacity) {
  void* fixed = mmap(reinterpret_cast<void*>(kPreferredBase), capacity, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (fixed == reinterpret_cast<void*>(kPreferredBase)) return static_cast<uint8_t*>(fixed);
  if (fixed != MAP_FAILED) munmap(fixed, capacity);  // a kernel that took it as a hint only
  return nullptr;
}

// The preferred base first, kept or free; then a kept arena; then anywhere below 4 GiB.
uint8_t* MapBelow4GiB(size_t capacity) {
  const bool usual = capacity == LowArena::kUsualCapacity;
  if (void* kept = usual ? Kept().Take(reinterpret_cast<void*>(kPreferredBase)) : nullptr) {
    return static_cast<uint8_t*>(kept);
  }
  if (uint8_t* fixed = MapAtPreferredBase(capacity)) return fixed;
  if (void* kept = usual ? Kept().Take() : nullptr) return static_cast<uint8_t*>(kept);
  void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) {
    throw std::runtime_error("cannot map memory below 4 GiB for the firmware's low arena");
  }
  if (reinterpret_cast<uintptr_t>(p) + capacity > k4GiB) {
    munmap(p, capacity);
    throw std::runtime_error("the firmware's low arena was not mapped below 4 GiB");
  }
  return static_cast<uint8_t*>(p);
}

}  // namespace

LowArena::LowArena(size_t capacity) : base_(MapBelow4GiB(capacity)), capacity_(capacity) {
  free_[0] = capacity;
}

// The bytes handed out are zeroed, so that the next arena to take the mapping reads as a fresh one.
LowArena::~LowArena() {
  ASAN_UNPOISON_MEMORY_REGION(base_, high_water_);
  if (capacity_ == kUsualCapacity) {
    std::memset(base_, 0, high_water_);
    if (Kept().Keep(base_, high_water_)) return;
  }
  munmap(base_, capacity_);
}

void* LowArena::Allocate(size_t size) {
  if (size > capacity_) {
    return nullptr;
  }
  size_t need = RoundUp(size == 0 ? 1 : size) + kRedZone;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) {
      continue;
    }
    size_t offset = it->first;
    size_t rest = it->second - need;
    free_.erase(it);
    if (rest != 0) {
      free_[offset + need] = rest;
    }
    used_[offset] = need;
    high_water_ = std::max(high_water_, offset + need);
    ASAN_UNPOISON_MEMORY_REGION(base_ + offset, size);
    ASAN_POISON_MEMORY_REGION(base_ + offset + size, need - size);
    return base_ + offset;
  }
  return nullptr;
}

bool LowArena::Free(void* block) {
  if (!Owns(block)) {
    return false;
  }
  size_t offset = static_cast<uint8_t*>(block) - base_;
  auto used = used_.find(offset);
  if (used == used_.end()) {
    return false;
  }
  size_t length = used->second;
  used_.erase(used);
  ASAN_POISON_MEMORY_REGION(block, length);
  auto next = free_.find(offset + length);
  if (next != free_.end()) {
    length += next->second;
    free_.erase(next);
  }
  auto after = free_.lower_bound(offset);
  if (after != free_.begin()) {
    auto prev = std::prev(after);
    if (prev->first + prev->second == offset) {
      prev->second += length;
      return true;
    }
  }
  free_[offset] = length;
  return true;
}

bool LowArena::Owns(const void* p) const {
  auto* b = static_cast<const uint8_t*>(p);
  return b >= base_ && b < base_ + capacity_;
}

size_t LowArena::bytes_in_use() const {
  size_t n = 0;
  for (const auto& [offset, length] : used_) {
    n += length - kRedZone;
  }
  return n;
}

}  // namespace sim
