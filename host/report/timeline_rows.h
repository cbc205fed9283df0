// The rows of the boot chart, in the order the boot ran: a heading for each moment, then its
// callbacks, each hook-list run under the callback that ran it and that run's hooks. The EC
// transactions and delays of the boot each belong to the innermost call that was running when
// they began, and are drawn in its row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boot/boot_record.h"

namespace sim {

struct ChartRow {
  enum Kind { kMoment, kList, kCallback, kHook } kind;
  int indent = 0;  // levels under the moment heading
  std::string name;
  uint64_t start_ns = 0;
  uint64_t end_ns = 0;
  const TraceRecord* call = nullptr;  // callbacks and hooks
  std::vector<const EcTransaction*> ec;
  std::vector<const DelaySpan*> delays;
  // Reads of the EC's status port in this call outside its transactions and the calls inside
  // it: waits for an EC that never took a command.
  uint64_t unanswered_reads = 0;
};

std::vector<ChartRow> ChartRows(const BootRecord& record);

// What a row's EC transactions and delays were, as the chart writes them beside its bar:
// "EC 0x80 x 12, 0x81 x 2, 5 timed out", "EC silent: 65,536 status reads" (at least one whole
// bounded wait that no command followed), "3 delays, 6.00 ms"; empty when there were none.
std::string EcSummary(const ChartRow& row);
std::string DelaySummary(const std::vector<const DelaySpan*>& delays);

}  // namespace sim
