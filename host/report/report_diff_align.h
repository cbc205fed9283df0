// The longest common subsequence of two sequences of element identities, bounded in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

struct Alignment {
  size_t prefix = 0, suffix = 0;  // the common ends: that many elements pair off at each end
  std::vector<std::pair<size_t, size_t>> pairs;  // between them: (in a, in b), increasing
  bool aligned = true;  // false: the middle was too long, only the common ends are paired
  size_t cells = 0;     // the table's entries the alignment took
};

// The common ends are paired first (counted, not listed); what lies between them is aligned
// with a table of at most `max_cells` entries of two bytes, or left unpaired when it would
// need more.
Alignment AlignSequences(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b,
                         size_t max_cells);

}  // namespace sim
