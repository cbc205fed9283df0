#include "boot/hook_trace.h"

#include <time.h>

#include <bit>
#include <iterator>

namespace sim {
namespace {

HookTrace* gActiveTrace = nullptr;

uint64_t HostNowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

HookTrace::HookTrace(const DriverModule& module, DriverCallLog& calls,
                     std::function<uint64_t()> tpl, std::function<uint64_t()> sim_now)
    : module_(module),
      calls_(calls),
      tpl_(std::move(tpl)),
      sim_now_(std::move(sim_now)),
      runner_(module.observed().Address(Observed::kRunHookList)) {
  static_assert(std::size(kHookLists) <= 32, "a bit of Frame::lists for each list");
  for (Observed list : kHookLists) {
    lists_.push_back({ObservedSymbols::Name(list), &module.observed().HookList(list)});
  }
  frames_.reserve(64);
  calls_.SetObserver(this);
  gActiveTrace = this;
}

HookTrace::~HookTrace() {
  calls_.SetObserver(nullptr);
  if (gActiveTrace == this) {
    gActiveTrace = nullptr;
  }
}

void HookTrace::SetMoment(std::string moment) {
  const uint64_t now = SimNow();
  if (!moments_.empty()) moments_.back().sim_end_ns = now;
  moments_.push_back({moment, now, now});
  moment_ = std::move(moment);
}

void HookTrace::Finish() {
  const uint64_t now = SimNow();
  if (!moments_.empty()) moments_.back().sim_end_ns = now;
  while (!open_.empty()) {
    Close(open_.back().record, false);
  }
  frames_.clear();
}

size_t HookTrace::Open(TraceRecord record) {
  record.depth = static_cast<int>(open_.size());
  record.moment_index = moments_.empty() ? 0 : moments_.size() - 1;
  record.sim_start_ns = record.sim_end_ns = SimNow();
  records_.push_back(std::move(record));
  open_.push_back({records_.size() - 1, HostNowNs(), Reads()});
  return records_.size() - 1;
}

// Closes the record and any opened inside it that is still open.
void HookTrace::Close(size_t record, bool returned) {
  const uint64_t host_now = HostNowNs();
  while (!open_.empty()) {
    const OpenCall call = open_.back();
    open_.pop_back();
    TraceRecord& closed = records_[call.record];
    closed.sim_end_ns = SimNow();
    closed.host_ns = host_now - call.host_start_ns;
    closed.ec_status_reads = Reads() - call.reads_at_start;
    if (call.record == record) {
      closed.returned = returned;
      return;
    }
  }
}

// Leaves the frames above `frame` (left without the instrumentation seeing them go) and
// `frame` itself, closing the records they opened.
void HookTrace::PopTo(size_t frame, bool returned) {
  while (frames_.size() > frame) {
    const size_t record = frames_.back().record;
    const bool target = frames_.size() == frame + 1;
    frames_.pop_back();
    if (record != kNoRecord) Close(record, returned && target);
  }
}

void HookTrace::CallBegan(const DriverCall& call) {
  TraceRecord record{};
  record.kind = TraceRecord::kCallback;
  record.moment = call.moment;
  record.name = module_.SymbolName(call.function);
  record.tpl = call.tpl;
  record.function = call.function;
  Frame frame;
  frame.function = nullptr;
  frame.record = Open(std::move(record));
  frames_.push_back(std::move(frame));
}

void HookTrace::CallEnded(const DriverCall&) {
  for (size_t i = frames_.size(); i-- > 0;) {
    if (frames_[i].function == nullptr) {
      PopTo(i, true);
      return;
    }
  }
}

void HookTrace::OnEnter(void* function) {
  Frame frame;
  frame.function = function;
  if (function == runner_) {
    frame.lists = (1u << lists_.size()) - 1;
  }
  if (!frames_.empty() && frames_.back().function == runner_) {
    RecordHook(frames_.back(), frame);
  }
  frames_.push_back(std::move(frame));
}

void HookTrace::OnReturnFrom(const void* function, std::function<void()> action) {
  if (function != nullptr) {
    return_actions_.emplace_back(function, std::move(action));
  }
}

// The frame left is the innermost one of that function inside the current firmware call.
void HookTrace::OnExit(void* function) {
  for (const auto& [watched, action] : return_actions_) {
    if (watched == function) {
      action();
    }
  }
  for (size_t i = frames_.size(); i-- > 0 && frames_[i].function != nullptr;) {
    if (frames_[i].function == function) {
      PopTo(i, true);
      return;
    }
  }
}

// The runner calls its list's entries in order, so its n-th call is the n-th entry of its list.
// A hook may sit in more than one list (the empty hook does): the lists whose entries match
// every call so far remain, and the hooks recorded so far are given the first of them.
void HookTrace::RecordHook(Frame& runner, Frame& hook) {
  const size_t position = runner.calls;
  uint32_t lists = 0;
  for (size_t i = 0; i < lists_.size(); ++i) {
    const std::vector<const void*>& hooks = *lists_[i].hooks;
    if ((runner.lists & (1u << i)) != 0 && position < hooks.size() &&
        hooks[position] == hook.function) {
      lists |= 1u << i;
    }
  }
  if (lists == 0) {
    return;  // not an entry of a list the runner may be running
  }
  runner.calls = position + 1;
  runner.lists = lists;
  const ListInfo& list = lists_[static_cast<size_t>(std::countr_zero(lists))];
  TraceRecord record{};
  record.kind = TraceRecord::kHook;
  record.moment = moment_;
  record.name = module_.SymbolName(hook.function);
  record.list = list.name;
  record.index = static_cast<int>(position) + 1;
  record.tpl = tpl_ ? tpl_() : 0;
  record.function = hook.function;
  hook.record = Open(std::move(record));
  runner.hooks.push_back(hook.record);
  for (size_t earlier : runner.hooks) {
    records_[earlier].list = list.name;
  }
}

}  // namespace sim

extern "C" __attribute__((visibility("default"), no_instrument_function)) void
__cyg_profile_func_enter(void* function, void*) {
  if (sim::gActiveTrace != nullptr) {
    sim::gActiveTrace->OnEnter(function);
  }
}

extern "C" __attribute__((visibility("default"), no_instrument_function)) void
__cyg_profile_func_exit(void* function, void*) {
  if (sim::gActiveTrace != nullptr) {
    sim::gActiveTrace->OnExit(function);
  }
}
