// Watches the loaded driver run: every function the firmware calls into the driver (the entry
// point and the notify functions, as the firmware's call log reports them) and every hook that a
// hook-list runner calls, each with when it began and ended in simulated time and how long it
// took on the host. Hooks are found through the module's function instrumentation, which the
// driver itself knows nothing of: a function of a hook list entered from that list's runner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boot/driver_module.h"
#include "firmware/driver_calls.h"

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
  size_t moment_index = 0;       // which of the trace's moments it ran in
  uint64_t ec_status_reads = 0;  // reads of the EC's status port while it ran (nested calls too)
  uint64_t sim_start_ns = 0;     // simulated firmware time at entry
  uint64_t sim_end_ns = 0;  // and at return (or when the boot ended, for a call that never did)
  uint64_t host_ns = 0;     // host time from entry to return
  bool returned = false;    // false: the boot ended (halted) inside it
  const void* function = nullptr;  // the function's address in the module
};

// A stretch of the boot: the entry point, one protocol installation, one ready-to-boot...
struct MomentSpan {
  std::string name;
  uint64_t sim_start_ns = 0;
  uint64_t sim_end_ns = 0;
};

class HookTrace : public DriverCallObserver {
 public:
  // Starts recording calls into `module` as `calls` reports them; `tpl` reports the firmware's
  // current TPL, `sim_now` the simulated time in nanoseconds.
  HookTrace(const DriverModule& module, DriverCallLog& calls, std::function<uint64_t()> tpl,
            std::function<uint64_t()> sim_now = {});
  ~HookTrace();
  HookTrace(const HookTrace&) = delete;
  HookTrace& operator=(const HookTrace&) = delete;

  // Counts, for each call, the reads `reads` reports (of the EC's status port) while it ran.
  void CountReads(std::function<uint64_t()> reads) { reads_ = std::move(reads); }
  void SetMoment(std::string moment);
  const std::string& moment() const { return moment_; }
  // Runs `action` each time `function` of the module returns, before its caller goes on (so
  // the caller's buffers still hold what the call was given).
  void OnReturnFrom(const void* function, std::function<void()> action);
  // Ends the trace: closes the moment and any call the boot never returned from.
  void Finish();
  const std::vector<TraceRecord>& records() const { return records_; }
  const std::vector<MomentSpan>& moments() const { return moments_; }

  // The firmware's calls into the driver: each is a callback.
  void CallBegan(const DriverCall& call) override;
  void CallEnded(const DriverCall& call) override;

  // Called by the instrumentation for every function entered in and returned from the module.
  // The instrumentation reports inlined functions as entered and left too, so the frames it
  // reports are the calls of the source, whatever the compiler inlined.
  void OnEnter(void* function);
  void OnExit(void* function);

 private:
  static constexpr size_t kNoRecord = SIZE_MAX;
  struct ListInfo {
    const char* name;
    const std::vector<const void*>* hooks;
  };
  // A function entered and not yet left, or (function null) a call of the firmware's.
  struct Frame {
    const void* function = nullptr;
    size_t record = kNoRecord;  // the callback or hook record it opened
    // For a runner's frame: hooks it has called, their records, and the lists (a bit each) whose
    // first entries are those hooks.
    size_t calls = 0;
    std::vector<size_t> hooks;
    uint32_t lists = 0;
  };
  struct OpenCall {
    size_t record;
    uint64_t host_start_ns;
    uint64_t reads_at_start;
  };
  void RecordHook(Frame& runner, Frame& hook);
  size_t Open(TraceRecord record);
  void Close(size_t record, bool returned);
  void PopTo(size_t frame, bool returned);
  uint64_t SimNow() const { return sim_now_ ? sim_now_() : 0; }
  uint64_t Reads() const { return reads_ ? reads_() : 0; }

  const DriverModule& module_;
  DriverCallLog& calls_;
  std::function<uint64_t()> tpl_;
  std::function<uint64_t()> sim_now_;
  std::function<uint64_t()> reads_;
  std::vector<ListInfo> lists_;
  const void* runner_;  // RunHookList
  std::string moment_;
  std::vector<TraceRecord> records_;
  std::vector<OpenCall> open_;
  std::vector<Frame> frames_;
  std::vector<MomentSpan> moments_;
  std::vector<std::pair<const void*, std::function<void()>>> return_actions_;
};

}  // namespace sim
