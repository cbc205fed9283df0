/*
 * Hands zeroed mappings from one owner to the next through a bounded list under a lock: an entry
 * leaves the list as it is taken, and the poison put on its touched bytes by the last owner's
 * return is lifted then.
 */
#include "support/kept_mappings.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>

namespace sim {

void* KeptMappings::Take(const void* at) {
  Kept taken{};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = kept_.end();
    if (at != nullptr) {
      it = std::find_if(kept_.begin(), kept_.end(), [at](const Kept& k) { return k.base == at; });
    } else if (!kept_.empty()) {
      --it;  // the one kept last, its pages the likeliest still in the cache
    }
    if (it == kept_.end()) return nullptr;
    taken = *it;
    kept_.erase(it);
  }
  // The entry is already off the list, so no other thread can be handed it and the lock is not
  // needed.
  ASAN_UNPOISON_MEMORY_REGION(taken.base, taken.touched);
  return taken.base;
}

bool KeptMappings::Keep(void* base, size_t touched) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (kept_.size() >= limit_) return false;
  ASAN_POISON_MEMORY_REGION(base, touched);
  kept_.push_back({base, touched});
  return true;
}

}  // namespace sim
