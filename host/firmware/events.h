// Events and task priority levels of the simulated firmware. Signalled notify functions wait in
// one queue per TPL and run, highest TPL first and each at its own TPL, whenever the current TPL
// is below theirs: straight after the signal when nothing higher is running, otherwise when the
// running notify function returns or the TPL is restored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "firmware/driver_calls.h"
#include "firmware/faults.h"
#include "platform/efi_base.h"

namespace sim {

struct EventInfo {
  EFI_EVENT handle = nullptr;
  uint32_t type = 0;  // as created (0x203 and 0x204 kept as such)
  EFI_TPL tpl = 0;
  const void* notify = nullptr;
  const void* context = nullptr;
  std::optional<EFI_GUID> group;
  const void* creator = nullptr;  // return address of the CreateEvent(Ex) caller
  uint32_t signalled = 0;         // times signalled (directly or through its group)
  uint32_t dispatched = 0;        // times its notify function ran
  bool closed = false;
};

// Misuse of RaiseTPL/RestoreTPL that real firmware would assert on; recorded, TPL unchanged.
struct TplMisuse {
  std::string what;
  EFI_TPL current;
  EFI_TPL requested;
};

class EventSystem {
 public:
  // Each notify function it runs is recorded in `calls`.
  EventSystem(Faults& faults, DriverCallLog& calls) : faults_(faults), calls_(calls) {}

  EFI_STATUS Create(uint32_t type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, const void* context,
                    const EFI_GUID* group, EFI_EVENT* event, const void* creator);
  // Signals the event (and every member of its group) and runs what became due.
  EFI_STATUS Signal(EFI_EVENT event);
  // Signals every member of the group and runs what became due.
  void SignalGroup(const EFI_GUID& group);
  EFI_STATUS Close(EFI_EVENT event);
  EFI_STATUS Check(EFI_EVENT event);
  bool IsEvent(EFI_EVENT event) const;

  EFI_TPL Raise(EFI_TPL tpl);
  void Restore(EFI_TPL tpl);
  EFI_TPL current_tpl() const { return current_; }

  // Queues the notify function without dispatching (used where several signals belong to one
  // moment); DispatchPending then runs what is due.
  void SignalQuietly(EFI_EVENT event);
  void DispatchPending();

  const std::vector<EventInfo>& events() const { return info_; }
  const std::vector<TplMisuse>& tpl_misuse() const { return misuse_; }

 private:
  struct Handle {
    size_t index;
  };
  struct State {
    uint32_t kind = 0;  // the type after mapping 0x201/0x203/0x204 onto notify-signal
    EFI_EVENT_NOTIFY notify = nullptr;
    void* context = nullptr;
    bool signalled = false;
    bool queued = false;
  };

  std::optional<size_t> IndexOf(EFI_EVENT event) const;
  void SignalOne(size_t index);
  void SignalMembers(const EFI_GUID& group);
  void Enqueue(size_t index);
  void Dequeue(size_t index);
  std::optional<EFI_TPL> HighestQueuedAbove(EFI_TPL tpl) const;

  Faults& faults_;
  DriverCallLog& calls_;
  std::vector<std::unique_ptr<Handle>> handles_;  // kept until the end: no handle is reused
  std::vector<EventInfo> info_;
  std::vector<State> state_;
  std::unordered_map<const void*, size_t> live_;
  // Per TPL, the queued events in signalling order. A few at most: vectors that allocate only
  // when used (a deque allocates as it is made, 32 of them per boot).
  std::array<std::vector<size_t>, TPL_HIGH_LEVEL + 1> queues_;
  std::vector<TplMisuse> misuse_;
  EFI_TPL current_ = TPL_APPLICATION;
};

// Event groups the firmware signals itself, and the older event types served as their members.
inline constexpr EFI_GUID kExitBootServicesGroup = {
    0x27ABF055, 0xB1B8, 0x4C26, {0x80, 0x48, 0x74, 0x8F, 0x37, 0xBA, 0xA2, 0xDF}};

}  // namespace sim
