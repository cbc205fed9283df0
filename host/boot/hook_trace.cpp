#include "boot/hook_trace.h"

#include <time.h>

#include <algorithm>

namespace sim {
namespace {

HookTrace* gActiveTrace = nullptr;
constexpr const char* kListNames[] = {"InitHookList", "LegacyBootHookList", "ReadyToBootHookList",
                                      "AcpiReadyHookList"};

uint64_t HostNowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

HookTrace::HookTrace(const DriverModule& module, std::function<uint64_t()> tpl,
                     std::function<uint64_t()> sim_now)
    : module_(module),
      tpl_(std::move(tpl)),
      sim_now_(std::move(sim_now)),
      runner_(module.FunctionRange("RunHookList")) {
  for (const char* name : kListNames) {
    ListInfo info{name, {}};
    if (const decode::HookFunction* list = module.HookListNamed(name)) {
      for (; *list != nullptr; ++list) {
        info.hooks.push_back(reinterpret_cast<const void*>(*list));
      }
    }
    lists_.push_back(std::move(info));
  }
  gActiveTrace = this;
}

HookTrace::~HookTrace() {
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
  const uint64_t host_now = HostNowNs();
  while (!open_.empty()) {
    Close(host_now);
  }
}

void HookTrace::Open(TraceRecord record, const void* function) {
  record.depth = static_cast<int>(open_.size());
  record.moment_index = moments_.empty() ? 0 : moments_.size() - 1;
  record.sim_start_ns = record.sim_end_ns = SimNow();
  records_.push_back(std::move(record));
  open_.push_back({function, records_.size() - 1, HostNowNs()});
}

void HookTrace::Close(uint64_t host_now_ns) {
  TraceRecord& record = records_[open_.back().record];
  record.sim_end_ns = SimNow();
  record.host_ns = host_now_ns - open_.back().host_start_ns;
  open_.pop_back();
}

void HookTrace::OnEnter(void* function, void* call_site) {
  if (!module_.Contains(call_site)) {
    Open({TraceRecord::kCallback, moment_, module_.SymbolName(function), "", 0, tpl_ ? tpl_() : 0},
         function);
    for (ListInfo& list : lists_) {
      list.cursor = 0;
    }
    return;
  }
  if (InRunner(call_site)) {
    RecordHook(function);
  }
}

void HookTrace::OnReturnFrom(const void* function, std::function<void()> action) {
  if (function != nullptr) {
    return_actions_.emplace_back(function, std::move(action));
  }
}

// A call returns to where it was made from: a callback to the host, a hook to the runner.
void HookTrace::OnExit(void* function, void* call_site) {
  for (const auto& [watched, action] : return_actions_) {
    if (watched == function) {
      action();
    }
  }
  if (open_.empty() || open_.back().function != function) {
    return;
  }
  const bool callback = records_[open_.back().record].kind == TraceRecord::kCallback;
  if (callback ? !module_.Contains(call_site) : InRunner(call_site)) {
    const uint64_t host_now = HostNowNs();
    records_[open_.back().record].returned = true;
    Close(host_now);
  }
}

// A hook may sit in a list more than once (the empty hook does); the cursor of each list tells
// which occurrence runs now.
void HookTrace::RecordHook(const void* function) {
  for (ListInfo& list : lists_) {
    auto from = list.hooks.begin() + std::min(list.cursor, list.hooks.size());
    auto it = std::find(from, list.hooks.end(), function);
    if (it == list.hooks.end()) {
      continue;
    }
    list.cursor = static_cast<size_t>(it - list.hooks.begin()) + 1;
    Open({TraceRecord::kHook, moment_, module_.SymbolName(function), list.name,
          static_cast<int>(list.cursor), tpl_ ? tpl_() : 0},
         function);
    return;
  }
}

}  // namespace sim

extern "C" __attribute__((visibility("default"), no_instrument_function)) void
__cyg_profile_func_enter(void* function, void* call_site) {
  if (sim::gActiveTrace != nullptr) {
    sim::gActiveTrace->OnEnter(function, call_site);
  }
}

extern "C" __attribute__((visibility("default"), no_instrument_function)) void
__cyg_profile_func_exit(void* function, void* call_site) {
  if (sim::gActiveTrace != nullptr) {
    sim::gActiveTrace->OnExit(function, call_site);
  }
}
