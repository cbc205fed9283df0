/*
 * Counts calls per kind and fails the one whose number equals the armed target, which therefore
 * fires once.
 */
#include "firmware/faults.h"

namespace sim {

Faults::Faults(const profile::FirmwareFaults& f) {
  FailNth(kAllocation, f.fail_allocation);
  FailNth(kSetVariable, f.fail_set_variable);
  FailNth(kCreateEvent, f.fail_create_event);
  FailNth(kProtocolCall, f.fail_protocol_call);
}

void Faults::FailNth(Kind kind, uint32_t n) {
  // After 5 calls, n = 2 arms call 7.
  target_[kind] = n == 0 ? 0 : calls_[kind] + n;
}

bool Faults::Hit(Kind kind) {
  ++calls_[kind];
  if (target_[kind] == 0 || calls_[kind] != target_[kind]) {
    return false;
  }
  ++fired_[kind];
  return true;
}

}  // namespace sim
