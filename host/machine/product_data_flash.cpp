#include "machine/product_data_flash.h"

#include <algorithm>

namespace sim {

ProductDataFlash::ProductDataFlash(const profile::Bytes& first, const profile::Bytes& second) {
  bytes_.fill(0xFF);  // whatever the profile leaves out reads erased
  std::copy_n(first.begin(), std::min(first.size(), kBlockSize), bytes_.begin());
  std::copy_n(second.begin(), std::min(second.size(), kBlockSize), bytes_.begin() + kBlockSize);
}

}  // namespace sim
