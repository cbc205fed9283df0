// The trace of every I/O port access: per-port read and write counters for all accesses, and
// full records (time, port, width, direction, value) for the first few thousand.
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
  explicit PortTrace(size_t record_limit = kDefaultRecordLimit);

  void Record(const PortAccess& access);

  const std::vector<PortAccess>& records() const { return log_.records(); }
  uint64_t total() const { return log_.total(); }
  uint64_t dropped() const { return log_.dropped(); }
  uint64_t reads(uint16_t port) const { return reads_[port]; }
  uint64_t writes(uint16_t port) const { return writes_[port]; }
  // Every port that was accessed at least once, in port order.
  std::vector<PortCount> Summary() const;

 private:
  BoundedLog<PortAccess> log_;
  std::vector<uint64_t> reads_;
  std::vector<uint64_t> writes_;
};

}  // namespace sim
