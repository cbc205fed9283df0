/*
 * Pairs equal identities of two sequences in order, counting the common ends first so that only
 * the middle needs a quadratic table. The table is filled from the back, then walked from the
 * front to emit index pairs. A middle too large for it gets no pairs.
 */
#include "report/report_diff_align.h"

#include <algorithm>

namespace sim {

Alignment AlignSequences(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b,
                         size_t max_cells) {
  Alignment result;
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  // Stopping at the prefix keeps an element from counting twice: {7, 7} against {7} gives prefix
  // 1, suffix 0.
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  result.prefix = prefix;
  result.suffix = suffix;
  const size_t n = a.size() - prefix - suffix, m = b.size() - prefix - suffix;
  // The table counts at most min(n, m) <= sqrt(max_cells) matches: two bytes hold them.
  const bool fits =
      n == 0 || m == 0 || ((n + 1) <= max_cells / (m + 1) && std::min(n, m) < UINT16_MAX);
  if (!fits) {
    result.aligned = false;
  } else if (n > 0 && m > 0) {
    // lcs[i][j]: the longest common subsequence of the middles' tails from i and from j.
    const size_t width = m + 1;
    result.cells = (n + 1) * width;
    std::vector<uint16_t> lcs(result.cells, 0);
    for (size_t i = n; i-- > 0;) {
      for (size_t j = m; j-- > 0;) {
        lcs[i * width + j] = a[prefix + i] == b[prefix + j]
                                 ? static_cast<uint16_t>(lcs[(i + 1) * width + j + 1] + 1)
                                 : std::max(lcs[(i + 1) * width + j], lcs[i * width + j + 1]);
      }
    }
    // On a tie a advances: middles {1, 2} and {2, 1} skip the 1 in a and pair the 2s.
    for (size_t i = 0, j = 0; i < n && j < m;) {
      if (a[prefix + i] == b[prefix + j]) {
        result.pairs.emplace_back(prefix + i++, prefix + j++);
      } else if (lcs[(i + 1) * width + j] >= lcs[i * width + j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  return result;
}

}  // namespace sim
