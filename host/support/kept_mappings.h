// Anonymous mappings kept for reuse. Every boot maps the legacy segments' shadow RAM and the
// firmware's low arena; a long run or a sweep would map and unmap both once a boot, and the
// kernel's work (and the page faults that follow) shows in its profile. The owner of a mapping
// zeroes the bytes it used and hands the mapping back; the next owner of the same kind takes it
// and sees what a fresh mapping would show: zeroed bytes, all addressable.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace sim {

class KeptMappings {
 public:
  // At most `limit` mappings are kept; more are left for their owner to unmap.
  explicit KeptMappings(size_t limit) : limit_(limit) {}

  // A kept mapping (with `at`, only the one kept there); null when there is none.
  void* Take(const void* at = nullptr);
  // Keeps a mapping whose bytes are all zero. Under the address sanitizer its first `touched`
  // bytes (all the bytes a pointer of its last owner can reach) are made unaddressable until it
  // is taken again, so that a pointer kept from the last owner is still reported, as it would
  // be in an unmapped range. False when the limit is reached: the caller unmaps it.
  bool Keep(void* base, size_t touched);

 private:
  struct Kept {
    void* base;
    size_t touched;
  };
  std::mutex mutex_;
  std::vector<Kept> kept_;
  size_t limit_;
};

}  // namespace sim
