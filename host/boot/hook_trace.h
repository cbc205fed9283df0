// Watches the loaded driver run: every function the firmware calls into the driver (the entry
// point, notify functions, protocol operations) and every hook that a hook-list runner calls.
// The driver module is built with function instrumentation; the driver itself knows nothing of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boot/driver_module.h"

namespace sim {

struct TraceRecord {
  enum Kind { kCallback, kHook } kind;
  std::string
      moment;        // what the host was doing: "entry", "install <protocol>", "ready-to-boot", ...
  std::string name;  // function name
  std::string list;  // for hooks: the hook list
  int index = 0;     // for hooks: 1-based index in that list
  uint64_t tpl = 0;  // task priority level the call ran at
};

class HookTrace {
 public:
  // Starts recording calls into `module`; `tpl` reports the firmware's current TPL.
  HookTrace(const DriverModule& module, std::function<uint64_t()> tpl);
  ~HookTrace();
  HookTrace(const HookTrace&) = delete;
  HookTrace& operator=(const HookTrace&) = delete;

  void SetMoment(std::string moment) { moment_ = std::move(moment); }
  const std::vector<TraceRecord>& records() const { return records_; }

  // Called by the instrumentation for every function entered in the module.
  void OnEnter(void* function, void* call_site);

 private:
  struct ListInfo {
    std::string name;
    std::vector<const void*> hooks;
    size_t cursor = 0;  // where the next call of this list is expected
  };
  void RecordHook(const void* function);

  const DriverModule& module_;
  std::function<uint64_t()> tpl_;
  std::vector<ListInfo> lists_;
  std::pair<uintptr_t, uintptr_t> runner_;  // RunHookList
  std::string moment_;
  std::vector<TraceRecord> records_;
};

}  // namespace sim
