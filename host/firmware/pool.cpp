/*
 * Serves pool requests from two sources chosen by memory type: the low arena for the types
 * NeedsLowAddress names, malloc for the rest. The live_ map ties each block's address to its
 * record, and Free and the destructor use the type stored there to return a block to the source it
 * came from. NeedsLowAddress must therefore give the same answer for a type throughout a block's
 * life.
 */
#include "firmware/pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

bool Pool::IsValidType(uint32_t type) {
  // Conventional and persistent memory cannot be pool; the values between the last defined type
  // and the OEM range are reserved. The OEM and operating-system ranges are allowed.
  if (type == EfiConventionalMemory || type == EfiPersistentMemory) {
    return false;
  }
  return type < EfiMaxMemoryType || type >= 0x70000000u;
}

bool Pool::NeedsLowAddress(EFI_MEMORY_TYPE type) {
  switch (type) {
    case EfiReservedMemoryType:
    case EfiRuntimeServicesCode:
    case EfiRuntimeServicesData:
    case EfiACPIReclaimMemory:
    case EfiACPIMemoryNVS:
      return true;
    default:
      return false;
  }
}

Pool::~Pool() {
  for (auto& [address, block] : live_) {
    // Arena blocks are skipped, since low_ gives up its whole mapping when it is destroyed.
    if (!NeedsLowAddress(block.type)) {
      std::free(address);
    }
  }
}

EFI_STATUS Pool::Allocate(EFI_MEMORY_TYPE type, UINTN size, void** buffer, const void* owner) {
  if (buffer == nullptr || !IsValidType(type)) {
    return EFI_INVALID_PARAMETER;
  }
  // Hit is asked first, so an oversized request reaches the fault check too, while one refused
  // above does not.
  if (faults_.Hit(Faults::kAllocation) || size > kMaxBlock) {
    return EFI_OUT_OF_RESOURCES;
  }
  size_t bytes = size == 0 ? 1 : size;  // every block has a distinct address
  // Low types are also bound by the arena's 32 MiB: a 40 MiB request passes kMaxBlock but gets
  // null here.
  void* p = NeedsLowAddress(type) ? low_.Allocate(bytes) : std::malloc(bytes);
  if (p == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  std::memset(p, kFreshFill, bytes);
  // The size as requested is recorded, so a zero-byte block is listed with size 0.
  live_[p] = PoolBlock{type, size, p, owner, next_sequence_++};
  *buffer = p;
  return EFI_SUCCESS;
}

EFI_STATUS Pool::Free(void* buffer, const void* caller) {
  // Just the exact start address matches; a null, interior or already freed pointer ends up in
  // bad_frees_.
  auto it = live_.find(buffer);
  if (it == live_.end()) {
    bad_frees_.push_back(BadFree{buffer, caller});
    return EFI_INVALID_PARAMETER;
  }
  if (NeedsLowAddress(it->second.type)) {
    low_.Free(buffer);
  } else {
    std::free(buffer);
  }
  live_.erase(it);
  return EFI_SUCCESS;
}

std::vector<PoolBlock> Pool::Outstanding() const {
  std::vector<PoolBlock> blocks;
  for (const auto& [address, block] : live_) {
    blocks.push_back(block);
  }
  // The map is ordered by address, hence the sort by sequence.
  std::sort(blocks.begin(), blocks.end(),
            [](const PoolBlock& a, const PoolBlock& b) { return a.sequence < b.sequence; });
  return blocks;
}

}  // namespace sim
