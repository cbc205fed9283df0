// A record list that keeps the first `limit` entries and counts the rest, so a device polled
// millions of times costs no memory while the report still knows how much happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr size_t kDefaultRecordLimit = 4096;

template <typename Record>
class BoundedLog {
 public:
  explicit BoundedLog(size_t limit = kDefaultRecordLimit) : limit_(limit) {}

  void Add(const Record& record) {
    ++total_;
    if (records_.size() < limit_) records_.push_back(record);
  }
  const std::vector<Record>& records() const { return records_; }
  Record& back() { return records_.back(); }  // the latest record kept (the log not empty)
  uint64_t total() const { return total_; }
  uint64_t dropped() const { return total_ - records_.size(); }
  size_t limit() const { return limit_; }

 private:
  size_t limit_;
  uint64_t total_ = 0;
  std::vector<Record> records_;
};

}  // namespace sim
