#include "boot/hook_trace.h"

#include <algorithm>

namespace sim {
namespace {

HookTrace* gActiveTrace = nullptr;
constexpr const char* kListNames[] = {"InitHookList", "LegacyBootHookList", "ReadyToBootHookList",
                                      "AcpiReadyHookList"};

}  // namespace

HookTrace::HookTrace(const DriverModule& module, std::function<uint64_t()> tpl)
    : module_(module), tpl_(std::move(tpl)), runner_(module.FunctionRange("RunHookList")) {
  for (const char* name : kListNames) {
    ListInfo info{name, {}};
    if (const HOOK_FUNCTION* list = module.HookListNamed(name)) {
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

void HookTrace::OnEnter(void* function, void* call_site) {
  if (!module_.Contains(call_site)) {
    records_.push_back(
        {TraceRecord::kCallback, moment_, module_.SymbolName(function), "", 0, tpl_ ? tpl_() : 0});
    for (ListInfo& list : lists_) {
      list.cursor = 0;
    }
    return;
  }
  auto site = reinterpret_cast<uintptr_t>(call_site);
  if (site >= runner_.first && site < runner_.second) {
    RecordHook(function);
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
    records_.push_back({TraceRecord::kHook, moment_, module_.SymbolName(function), list.name,
                        static_cast<int>(list.cursor), tpl_ ? tpl_() : 0});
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
__cyg_profile_func_exit(void*, void*) {}
