// Watches the loaded driver run: every function the firmware calls into the driver (the entry
// point, notify functions, protocol operations) and every hook that a hook-list runner calls,
// each with when it began and ended in simulated time and how long it took on the host.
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
  int depth = 0;     // calls of this trace it ran inside (a hook inside its callback: 1)
  size_t moment_index = 0;    // which of the trace's moments it ran in
  uint64_t sim_start_ns = 0;  // simulated firmware time at entry
  uint64_t sim_end_ns = 0;    // and at return (or when the boot ended, for a call that never did)
  uint64_t host_ns = 0;       // host time from entry to return
  bool returned = false;      // false: the boot ended (halted) inside it
};

// A stretch of the boot: the entry point, one protocol installation, one ready-to-boot...
struct MomentSpan {
  std::string name;
  uint64_t sim_start_ns = 0;
  uint64_t sim_end_ns = 0;
};

class HookTrace {
 public:
  // Starts recording calls into `module`; `tpl` reports the firmware's current TPL, `sim_now`
  // the simulated time in nanoseconds.
  HookTrace(const DriverModule& module, std::function<uint64_t()> tpl,
            std::function<uint64_t()> sim_now = {});
  ~HookTrace();
  HookTrace(const HookTrace&) = delete;
  HookTrace& operator=(const HookTrace&) = delete;

  void SetMoment(std::string moment);
  const std::string& moment() const { return moment_; }
  // Runs `action` each time `function` of the module returns, before its caller goes on (so
  // the caller's buffers still hold what the call was given).
  void OnReturnFrom(const void* function, std::function<void()> action);
  // Ends the trace: closes the moment and any call the boot never returned from.
  void Finish();
  const std::vector<TraceRecord>& records() const { return records_; }
  const std::vector<MomentSpan>& moments() const { return moments_; }

  // Called by the instrumentation for every function entered in and returned from the module.
  void OnEnter(void* function, void* call_site);
  void OnExit(void* function, void* call_site);

 private:
  struct ListInfo {
    std::string name;
    std::vector<const void*> hooks;
    size_t cursor = 0;  // where the next call of this list is expected
  };
  struct OpenCall {
    const void* function;
    size_t record;
    uint64_t host_start_ns;
  };
  bool InRunner(const void* call_site) const {
    auto site = reinterpret_cast<uintptr_t>(call_site);
    return site >= runner_.first && site < runner_.second;
  }
  void RecordHook(const void* function);
  void Open(TraceRecord record, const void* function);
  void Close(uint64_t host_now_ns);
  uint64_t SimNow() const { return sim_now_ ? sim_now_() : 0; }

  const DriverModule& module_;
  std::function<uint64_t()> tpl_;
  std::function<uint64_t()> sim_now_;
  std::vector<ListInfo> lists_;
  std::pair<uintptr_t, uintptr_t> runner_;  // RunHookList
  std::string moment_;
  std::vector<TraceRecord> records_;
  std::vector<OpenCall> open_;
  std::vector<MomentSpan> moments_;
  std::vector<std::pair<const void*, std::function<void()>>> return_actions_;
};

}  // namespace sim
