/*
 * Logs nested calls by keeping a stack of the open ones as indices into calls_, because a nested
 * Begin can grow that vector and move its elements.
 */
#include "firmware/driver_calls.h"

namespace sim {

size_t DriverCallLog::Begin(size_t event, const void* function, EFI_TPL tpl) {
  const uint64_t now = clock_();
  calls_.push_back(DriverCall{event, function, tpl, moment_, now, now, false});
  open_.push_back(calls_.size() - 1);
  if (observer_ != nullptr) observer_->CallBegan(calls_.back());
  return calls_.size() - 1;
}

void DriverCallLog::End(size_t index) {
  // Calls nest: the one returning is the innermost still open.
  open_.pop_back();
  DriverCall& call = calls_[index];
  call.sim_end_ns = clock_();
  call.returned = true;
  if (observer_ != nullptr) observer_->CallEnded(call);
}

void DriverCallLog::Finish() {
  const uint64_t now = clock_();
  // These calls keep returned false, which tells them from calls that ended normally.
  for (size_t index : open_) calls_[index].sim_end_ns = now;
  open_.clear();
}

}  // namespace sim
