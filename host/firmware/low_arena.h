// Memory with 32-bit addresses, for pool types that firmware tables point to with 32-bit fields
// (ACPI NVS and ACPI reclaim memory, runtime and reserved memory). One mapping below 4 GiB,
// carved up first fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace sim {

class LowArena {
 public:
  static constexpr size_t kUsualCapacity = 32u << 20;
  explicit LowArena(size_t capacity = kUsualCapacity);  // throws std::runtime_error
  ~LowArena();
  LowArena(const LowArena&) = delete;
  LowArena& operator=(const LowArena&) = delete;

  // A block of at least `size` bytes, 16-byte aligned, or null when the arena is full.
  void* Allocate(size_t size);
  // Returns a block given by Allocate; false for any other pointer.
  bool Free(void* block);
  bool Owns(const void* p) const;
  size_t bytes_in_use() const;

 private:
  uint8_t* base_ = nullptr;
  size_t capacity_ = 0;
  std::map<size_t, size_t> free_;  // offset -> length, no two adjacent
  std::map<size_t, size_t> used_;  // offset -> length
  size_t high_water_ = 0;          // end of the furthest block handed out
};

}  // namespace sim
