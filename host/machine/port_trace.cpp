/*
 * Counts accesses per port in a short list searched linearly, behind a one-entry cache of the last
 * port, and keeps full records while there is room.
 */
#include "machine/port_trace.h"

#include <algorithm>

namespace sim {

PortTrace::PortTrace(size_t per_port_limit, size_t total_limit)
    : per_port_limit_(per_port_limit), total_limit_(total_limit) {
  // Room for what a boot keeps (a few thousand records), without growing the vector step by step.
  records_.reserve(std::min(total_limit_, kInitialCapacity));
}

// Growing counts_ may move its elements, so the cached pointer is set again after each insertion;
// a reference returned earlier must not be held across one.
PortCount& PortTrace::CounterFor(uint16_t port) {
  for (size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i].port == port) {
      last_counter_ = &counts_[i];
      last_port_ = port;
      return counts_[i];
    }
  }
  counts_.push_back({port, 0, 0});
  last_counter_ = &counts_.back();
  last_port_ = port;
  return counts_.back();
}

uint64_t PortTrace::total() const {
  uint64_t total = 0;
  for (const PortCount& c : counts_) total += c.reads + c.writes;
  return total;
}

void PortTrace::Keep(const PortAccess& access) {
  // When full, the record is dropped but the caller still counts the access, which is how
  // dropped() finds the difference.
  if (records_.size() < total_limit_) records_.push_back(access);
}

const PortCount* PortTrace::Find(uint16_t port) const {
  for (const PortCount& c : counts_) {
    if (c.port == port) return &c;
  }
  return nullptr;
}

uint64_t PortTrace::reads(uint16_t port) const {
  const PortCount* c = Find(port);
  return c ? c->reads : 0;
}

uint64_t PortTrace::writes(uint16_t port) const {
  const PortCount* c = Find(port);
  return c ? c->writes : 0;
}

std::vector<PortCount> PortTrace::Summary() const {
  std::vector<PortCount> summary = counts_;
  // Sorts a copy: reordering counts_ itself would leave last_counter_ on another port's counter.
  std::sort(summary.begin(), summary.end(),
            [](const PortCount& a, const PortCount& b) { return a.port < b.port; });
  return summary;
}

}  // namespace sim
