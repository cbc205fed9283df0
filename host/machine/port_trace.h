// The trace of every I/O port access: per-port read and write counters for all accesses, and
// full records (time, port, width, direction, value) in time order for the first
// `per_port_limit` reads and the first `per_port_limit` writes of each port, up to
// `total_limit` records in all. A port polled millions of times (a dead EC's status register)
// costs no memory, and the few writes and reads of every other port stay visible.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/bounded_log.h"

namespace sim {

struct PortAccess {
  uint64_t time_ns = 0;
  uint32_t value = 0;
  uint16_t port = 0;
  uint8_t width = 1;  // bytes: 1, 2 or 4
  bool write = false;
};

struct PortCount {
  uint16_t port = 0;
  uint64_t reads = 0;
  uint64_t writes = 0;
};

class PortTrace {
 public:
  static constexpr size_t kDefaultTotalLimit = 256 * 1024;

  explicit PortTrace(size_t per_port_limit = kDefaultRecordLimit,
                     size_t total_limit = kDefaultTotalLimit);

  void Record(const PortAccess& access);

  const std::vector<PortAccess>& records() const { return records_; }
  uint64_t total() const { return total_; }
  uint64_t dropped() const { return total_ - records_.size(); }
  uint64_t reads(uint16_t port) const { return reads_[port]; }
  uint64_t writes(uint16_t port) const { return writes_[port]; }
  // Every port that was accessed at least once, in port order.
  std::vector<PortCount> Summary() const;

 private:
  size_t per_port_limit_;
  size_t total_limit_;
  uint64_t total_ = 0;
  std::vector<PortAccess> records_;
  std::vector<uint64_t> reads_;
  std::vector<uint64_t> writes_;
};

}  // namespace sim
