// The fault sweep: a profile booted once for every injectable call of its clean boot (each pool
// allocation, variable write, event creation, protocol call and EC transaction), with that one
// call failing, each boot in a child process of its own so that a crash, a hang or a sanitizer
// report ends that boot only and is reported with the call that caused it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace sim {

struct FaultPoint {
  std::string kind;  // "allocation", "set-variable", "create-event", "protocol-call",
                     // "ec-transaction"
  uint32_t nth = 0;  // the call that fails, from 1
};

struct FaultFinding {
  FaultPoint point;
  std::string problem;  // "crash (signal 11)", "hang", "sanitizer report: ...", "leak: ...", ...
};

struct FaultSweepOptions {
  std::string module_path;        // empty: the module built beside the tool
  unsigned jobs = 1;              // boots run at once
  unsigned timeout_seconds = 20;  // a boot still running then counts as hung
  // Called after each boot with the boots done and the total.
  std::function<void(size_t done, size_t total, const FaultPoint&)> progress;
};

struct FaultSweepResult {
  std::vector<std::pair<std::string, uint32_t>> calls;  // per kind, in the clean boot
  size_t boots = 0;                                     // the faulted boots run
  std::vector<FaultFinding> findings;
};

// Throws when the clean boot itself does not end cleanly.
FaultSweepResult RunFaultSweep(const profile::Profile& machine, const FaultSweepOptions& options);

// Applies one fault to a profile (firmware faults or the EC's failing transaction).
void ApplyFault(profile::Profile& machine, const FaultPoint& point);

}  // namespace sim
