/*
 * Implements UEFI events as parallel vectors, info_ for the report and state_ for the working
 * flags, both indexed by creation order, with live_ mapping open handles to that index. A signal
 * marks events and queues those with a signal notify; DispatchPending then drains the queues above
 * the current TPL. Raise runs nothing, while Restore lowers the TPL and runs what had been held
 * back. Closed events keep their slots, so an index stays valid for the whole boot.
 */
#include "firmware/events.h"

#include <algorithm>

#include "firmware/guid.h"
#include "platform/efi_guids.h"

namespace sim {

namespace {

constexpr uint32_t kNotifyMask = EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT;

// The signal types that stand for a firmware event group.
struct GroupType {
  uint32_t type;
  const EFI_GUID* group;
};
constexpr GroupType kGroupTypes[] = {
    {EVT_SIGNAL_EXIT_BOOT_SERVICES, &kExitBootServicesGroup},
    {EFI_EVENT_SIGNAL_READY_TO_BOOT, &gEfiEventReadyToBootGuid},
    {EFI_EVENT_SIGNAL_LEGACY_BOOT, &gEfiEventLegacyBootGuid},
};

const GroupType* GroupTypeOf(uint32_t type) {
  for (const auto& g : kGroupTypes) {
    if (g.type == type) {
      return &g;
    }
  }
  return nullptr;
}

// Unknown bits are refused, and so is asking for both notify kinds at once.
bool IsPlainType(uint32_t type) {
  uint32_t known = EVT_TIMER | EVT_RUNTIME | kNotifyMask;
  return (type & ~known) == 0 && (type & kNotifyMask) != kNotifyMask;
}

}  // namespace

EFI_STATUS EventSystem::Create(uint32_t type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify,
                               const void* context, const EFI_GUID* group, EFI_EVENT* event,
                               const void* creator) {
  if (event == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const GroupType* implied = GroupTypeOf(type);
  if (implied == nullptr && !IsPlainType(type)) {
    return EFI_INVALID_PARAMETER;
  }
  if (implied != nullptr && group != nullptr) {
    return EFI_INVALID_PARAMETER;  // the type already names its group
  }
  uint32_t kind = implied != nullptr ? EVT_NOTIFY_SIGNAL : type;
  // Dispatch looks strictly above the current TPL, so a notify function at TPL_APPLICATION would
  // not become due while the system sits at that level. Events without a notify flag skip this
  // check.
  if ((kind & kNotifyMask) != 0 &&
      (notify == nullptr || tpl <= TPL_APPLICATION || tpl >= TPL_HIGH_LEVEL)) {
    return EFI_INVALID_PARAMETER;
  }
  // Calls refused above are not counted, so the Nth failure means the Nth well-formed request.
  if (faults_.Hit(Faults::kCreateEvent)) {
    return EFI_OUT_OF_RESOURCES;
  }
  size_t index = info_.size();
  handles_.push_back(std::make_unique<Handle>(Handle{index}));
  EventInfo info;
  info.handle = handles_.back().get();
  info.type = type;
  info.tpl = tpl;
  info.notify = reinterpret_cast<const void*>(notify);
  info.context = context;
  info.creator = creator;
  if (implied != nullptr) {
    info.group = *implied->group;
  } else if (group != nullptr) {
    info.group = *group;
  }
  info_.push_back(info);
  state_.push_back(State{kind, notify, const_cast<void*>(context)});
  live_[info.handle] = index;
  *event = info.handle;
  return EFI_SUCCESS;
}

std::optional<size_t> EventSystem::IndexOf(EFI_EVENT event) const {
  auto it = live_.find(event);
  if (it == live_.end()) {
    return std::nullopt;
  }
  return it->second;
}

bool EventSystem::IsEvent(EFI_EVENT event) const {
  return IndexOf(event).has_value();
}

void EventSystem::Enqueue(size_t index) {
  State& s = state_[index];
  // The flag keeps an event in its queue at most once, however often it is enqueued before it
  // runs.
  if (!s.queued) {
    queues_[info_[index].tpl].push_back(index);
    s.queued = true;
  }
}

void EventSystem::Dequeue(size_t index) {
  State& s = state_[index];
  if (s.queued) {
    auto& q = queues_[info_[index].tpl];
    q.erase(std::remove(q.begin(), q.end(), index), q.end());
    s.queued = false;
  }
}

void EventSystem::SignalOne(size_t index) {
  State& s = state_[index];
  // Counted even when the event is already pending, so signalled can exceed dispatched.
  ++info_[index].signalled;
  if (s.signalled) {
    return;  // already pending
  }
  s.signalled = true;
  if ((s.kind & EVT_NOTIFY_SIGNAL) != 0) {
    Enqueue(index);
  }
}

// Marking and queueing run no driver code, so info_ cannot grow during this loop.
void EventSystem::SignalMembers(const EFI_GUID& group) {
  for (size_t i = 0; i < info_.size(); ++i) {
    if (!info_[i].closed && info_[i].group && SameGuid(*info_[i].group, group)) {
      SignalOne(i);
    }
  }
}

void EventSystem::SignalQuietly(EFI_EVENT event) {
  auto index = IndexOf(event);
  if (!index) {
    return;
  }
  if (info_[*index].group) {
    SignalMembers(*info_[*index].group);
  } else {
    SignalOne(*index);
  }
}

EFI_STATUS EventSystem::Signal(EFI_EVENT event) {
  if (!IsEvent(event)) {
    return EFI_INVALID_PARAMETER;
  }
  SignalQuietly(event);
  DispatchPending();
  return EFI_SUCCESS;
}

void EventSystem::SignalGroup(const EFI_GUID& group) {
  SignalMembers(group);
  DispatchPending();
}

EFI_STATUS EventSystem::Close(EFI_EVENT event) {
  auto index = IndexOf(event);
  if (!index) {
    return EFI_INVALID_PARAMETER;
  }
  // A notification still waiting is dropped and never runs.
  Dequeue(*index);
  info_[*index].closed = true;
  live_.erase(event);
  return EFI_SUCCESS;
}

EFI_STATUS EventSystem::Check(EFI_EVENT event) {
  auto index = IndexOf(event);
  if (!index) {
    return EFI_INVALID_PARAMETER;
  }
  uint32_t kind = state_[*index].kind;
  // Dispatch clears the signalled state of such an event itself, so there is nothing to poll.
  if ((kind & EVT_NOTIFY_SIGNAL) != 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (!state_[*index].signalled && (kind & EVT_NOTIFY_WAIT) != 0) {
    Enqueue(*index);  // a wait notify runs on every check of an unsignalled event
    DispatchPending();
  }
  // The notify function may have signalled or closed the event.
  if (IsEvent(event) && state_[*index].signalled) {
    state_[*index].signalled = false;
    return EFI_SUCCESS;
  }
  return EFI_NOT_READY;
}

std::optional<EFI_TPL> EventSystem::HighestQueuedAbove(EFI_TPL tpl) const {
  for (EFI_TPL t = TPL_HIGH_LEVEL; t > tpl; --t) {
    if (!queues_[t].empty()) {
      return t;
    }
  }
  return std::nullopt;
}

void EventSystem::DispatchPending() {
  // Looks afresh after each call, since a notify function may signal, close or create events. With
  // TPL_CALLBACK at 8 and TPL_NOTIFY at 16, signalling a 16 event from an 8 function runs it at
  // once, nested; another 8 event waits until the function returns.
  while (auto tpl = HighestQueuedAbove(current_)) {
    std::vector<size_t>& queue = queues_[*tpl];
    const size_t index = queue.front();
    queue.erase(queue.begin());
    State s = state_[index];
    // Cleared before the call, so a function that signals its own event is queued for another run
    // rather than ignored.
    state_[index].queued = false;
    if ((s.kind & EVT_NOTIFY_SIGNAL) != 0) {
      state_[index].signalled = false;
    }
    EFI_TPL saved = current_;
    current_ = *tpl;
    ++info_[index].dispatched;
    EFI_EVENT handle = info_[index].handle;
    calls_.Run(index, info_[index].notify, *tpl, [&] {
      s.notify(handle, s.context);  // may create events: no references held
    });
    // Also undoes a TPL that the function raised and left so.
    current_ = saved;
  }
}

EFI_TPL EventSystem::Raise(EFI_TPL tpl) {
  EFI_TPL old = current_;
  if (tpl < current_ || tpl > TPL_HIGH_LEVEL) {
    misuse_.push_back(
        TplMisuse{"RaiseTPL below the current TPL or above TPL_HIGH_LEVEL", current_, tpl});
    return old;
  }
  current_ = tpl;
  return old;
}

void EventSystem::Restore(EFI_TPL tpl) {
  if (tpl > current_) {
    misuse_.push_back(TplMisuse{"RestoreTPL above the current TPL", current_, tpl});
    return;
  }
  current_ = tpl;
  DispatchPending();
}

}  // namespace sim
