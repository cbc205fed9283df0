#include "machine/port_trace.h"

namespace sim {

namespace {
constexpr size_t kPortCount = 0x10000;
}

PortTrace::PortTrace(size_t per_port_limit, size_t total_limit)
    : per_port_limit_(per_port_limit),
      total_limit_(total_limit),
      reads_(kPortCount, 0),
      writes_(kPortCount, 0) {}

void PortTrace::Record(const PortAccess& access) {
  ++total_;
  uint64_t& count = (access.write ? writes_ : reads_)[access.port];
  if (count < per_port_limit_ && records_.size() < total_limit_) records_.push_back(access);
  ++count;
}

std::vector<PortCount> PortTrace::Summary() const {
  std::vector<PortCount> summary;
  for (size_t port = 0; port < kPortCount; ++port) {
    if (reads_[port] != 0 || writes_[port] != 0) {
      summary.push_back({static_cast<uint16_t>(port), reads_[port], writes_[port]});
    }
  }
  return summary;
}

}  // namespace sim
