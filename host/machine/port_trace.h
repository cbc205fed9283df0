// The trace of every I/O port access: per-port read and write counters for all accesses, and
// full records (time, port, width, direction, value) in time order for the first
// `per_port_limit` reads and the first `per_port_limit` writes of each port, up to
// `total_limit` records in all. A port polled millions of times (a dead EC's status register)
// costs no memory, and the few writes and reads of every other port stay visible.
#pragma once

#include <algorithm>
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
  static constexpr size_t kInitialCapacity = 8 * 1024;

  explicit PortTrace(size_t per_port_limit = kDefaultRecordLimit,
                     size_t total_limit = kDefaultTotalLimit);

  // Inline: a polling loop records the same port again and again. Keeping a record is the rare
  // case (the first few thousand accesses of a port) and stays out of line.
  void Record(uint64_t time_ns, uint32_t value, uint16_t port, uint8_t width, bool write) {
    PortCount& counter = port == last_port_ ? *last_counter_ : CounterFor(port);
    uint64_t& count = write ? counter.writes : counter.reads;
    if (count < per_port_limit_) [[unlikely]]
      Keep({time_ns, value, port, width, write});
    ++count;
  }

  // `count` accesses of one port in a row, the first at `first_ns` and each `step_ns` after the
  // one before, the i-th with value_at(i): what `count` calls of Record would keep and count.
  template <typename ValueAt>
  void RecordRun(uint64_t first_ns, uint64_t step_ns, uint64_t count, uint16_t port, uint8_t width,
                 bool write, ValueAt value_at) {
    PortCount& counter = port == last_port_ ? *last_counter_ : CounterFor(port);
    uint64_t& done = write ? counter.writes : counter.reads;
    if (done < per_port_limit_) {
      const uint64_t kept = std::min({count, per_port_limit_ - done, Room()});
      for (uint64_t i = 0; i < kept; ++i) {
        records_.push_back({first_ns + i * step_ns, value_at(i), port, width, write});
      }
    }
    done += count;
  }

  const std::vector<PortAccess>& records() const { return records_; }
  uint64_t total() const;
  uint64_t dropped() const { return total() - records_.size(); }
  uint64_t reads(uint16_t port) const;
  uint64_t writes(uint16_t port) const;
  // Every port that was accessed at least once, in port order.
  std::vector<PortCount> Summary() const;

 private:
  size_t per_port_limit_;
  size_t total_limit_;
  std::vector<PortAccess> records_;
  // A boot touches a few dozen ports: their counters in first-use order, and the last one used,
  // since a polling loop hits the same port again and again.
  PortCount& CounterFor(uint16_t port);
  void Keep(const PortAccess& access);
  // How many more records may be kept.
  uint64_t Room() const { return total_limit_ - records_.size(); }
  const PortCount* Find(uint16_t port) const;
  std::vector<PortCount> counts_;
  PortCount* last_counter_ = nullptr;
  uint32_t last_port_ = 0x10000;  // the port of *last_counter_; none before the first access
};

}  // namespace sim
