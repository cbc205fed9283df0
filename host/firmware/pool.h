// Pool memory of the simulated firmware: every block tracked with its type, size and owner (the
// code address that asked for it), so that a boot can list what it leaked.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "firmware/faults.h"
#include "firmware/low_arena.h"
#include "platform/efi_base.h"

namespace sim {

struct PoolBlock {
  EFI_MEMORY_TYPE type;
  UINTN size;
  void* address;
  const void* owner;  // return address of the caller of the service
  uint64_t sequence;  // allocation order
};

struct BadFree {
  const void* address;
  const void* caller;
};

class Pool {
 public:
  explicit Pool(Faults& faults) : faults_(faults) {}
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // AllocatePool: checks the type and the out pointer; counts toward the allocation fault.
  EFI_STATUS Allocate(EFI_MEMORY_TYPE type, UINTN size, void** buffer, const void* owner);
  // FreePool: a pointer that is not a live block is refused and recorded.
  EFI_STATUS Free(void* buffer, const void* caller);

  static bool IsValidType(uint32_t type);
  static bool NeedsLowAddress(EFI_MEMORY_TYPE type);

  std::vector<PoolBlock> Outstanding() const;  // in allocation order
  const std::vector<BadFree>& bad_frees() const { return bad_frees_; }
  LowArena& low_arena() { return low_; }

  // Largest single block; bigger requests fail with EFI_OUT_OF_RESOURCES.
  static constexpr UINTN kMaxBlock = 64u << 20;
  // Fresh blocks are filled with this, as firmware pool is not zeroed.
  static constexpr uint8_t kFreshFill = 0xAF;

 private:
  Faults& faults_;
  LowArena low_;
  std::map<void*, PoolBlock> live_;
  std::vector<BadFree> bad_frees_;
  uint64_t next_sequence_ = 0;
};

}  // namespace sim
