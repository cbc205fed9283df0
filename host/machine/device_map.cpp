/*
 * Appends claims to the table in order of precedence, and throws std::logic_error for one that
 * can't be held or could never answer.
 */
#include "machine/device_map.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

void DeviceMap::Add(const Claim& claim) {
  if (count_ == kCapacity) throw std::logic_error("device map: more claims than it holds");
  const bool port = claim.space == AddressSpace::kPort;
  if (claim.size == 0 || (port && (claim.base > 0xFFFF || claim.size > 0x10000)) ||
      (claim.IsDoubleword() && claim.size != 4) ||
      (claim.read == nullptr && claim.write == nullptr)) {
    throw std::logic_error("device map: a claim that answers nothing or lies outside its space");
  }
  size_t& first = first_[static_cast<size_t>(claim.space)];
  // Must run before the claim is stored, or it would find itself and the index where Find starts
  // for this space would stay unset.
  if (std::none_of(begin(), end(), [&](const Claim& c) { return c.space == claim.space; })) {
    first = count_;
  }
  claims_[count_++] = claim;
}

}  // namespace sim
