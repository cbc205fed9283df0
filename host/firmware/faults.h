// Fault injection for the simulated firmware: the Nth call of a kind of service fails.
#pragma once

#include <array>
#include <cstdint>

#include "profile/profile.h"

namespace sim {

class Faults {
 public:
  enum Kind { kAllocation, kSetVariable, kCreateEvent, kProtocolCall, kKindCount };

  // The kind's name in profiles and reports: "allocation", "set-variable", ...
  static constexpr const char* KindName(Kind kind) {
    constexpr const char* kNames[] = {"allocation", "set-variable", "create-event",
                                      "protocol-call"};
    static_assert(sizeof kNames / sizeof kNames[0] == kKindCount, "a name for every kind");
    return kind < kKindCount ? kNames[kind] : "?";
  }

  Faults() = default;
  explicit Faults(const profile::FirmwareFaults& f);

  // Makes the Nth call of the kind, counted from now (1 = the next one), fail; 0 disarms.
  void FailNth(Kind kind, uint32_t n);
  // Counts one call of the kind; true when this call is the one that must fail.
  bool Hit(Kind kind);

  uint32_t calls(Kind kind) const { return calls_[kind]; }
  uint32_t fired(Kind kind) const { return fired_[kind]; }
  // The call number that fails (counted from the boot's start), or 0 when none is armed.
  uint32_t target(Kind kind) const { return target_[kind]; }

 private:
  std::array<uint32_t, kKindCount> calls_{};
  std::array<uint32_t, kKindCount> target_{};  // the call number that fails, 0 = none
  std::array<uint32_t, kKindCount> fired_{};
};

}  // namespace sim
