/*
 * Keeps handles with the interfaces installed on them, plus a log of installations that searches
 * and notifications work from. A handle is the address of its HandleRecord, and live_ decides
 * whether that address still counts as one. Install appends to the log and queues the new entry's
 * index on each matching registration; Locate and FindHandles later take entries from those queues
 * or scan the log in installation order. Uninstall flags log entries instead of erasing them, so
 * queued indexes stay correct.
 */
#include "firmware/protocol_database.h"

#include <algorithm>

#include "firmware/guid.h"

namespace sim {

ProtocolDatabase::HandleRecord* ProtocolDatabase::Find(EFI_HANDLE handle) {
  // The handle is looked up by value and not dereferenced, so an arbitrary or dead pointer simply
  // yields null.
  auto it = live_.find(handle);
  return it == live_.end() ? nullptr : it->second;
}

const ProtocolDatabase::HandleRecord* ProtocolDatabase::Find(EFI_HANDLE handle) const {
  auto it = live_.find(handle);
  return it == live_.end() ? nullptr : it->second;
}

bool ProtocolDatabase::IsHandle(EFI_HANDLE handle) const {
  return Find(handle) != nullptr;
}

EFI_STATUS ProtocolDatabase::Install(EFI_HANDLE* handle, const EFI_GUID& guid, void* interface) {
  if (handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  HandleRecord* record = nullptr;
  if (*handle == nullptr) {
    // The record stays in handles_ even after its last protocol is gone, so its address is not
    // reused for a new handle and the old handle keeps being refused.
    handles_.push_back(std::make_unique<HandleRecord>());
    record = handles_.back().get();
  } else {
    record = Find(*handle);
    if (record == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    // A handle carries a GUID at most once; Uninstall and the ByProtocol search depend on this.
    for (const auto& i : record->interfaces) {
      if (SameGuid(i.guid, guid)) {
        return EFI_INVALID_PARAMETER;
      }
    }
  }
  record->interfaces.push_back(Interface{guid, interface});
  live_[record] = record;
  *handle = record;
  installations_.push_back(Installation{record, guid, interface});
  for (auto& r : registrations_) {
    if (SameGuid(r->guid, guid) && events_.IsEvent(r->event)) {
      // Queued before the signal, so that whatever the event sets off can already find the
      // installation. A registration whose event no longer exists gets neither.
      r->pending.push_back(installations_.size() - 1);
      events_.SignalQuietly(r->event);
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Uninstall(EFI_HANDLE handle, const EFI_GUID& guid, void* interface) {
  HandleRecord* record = Find(handle);
  if (record == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto& list = record->interfaces;
  auto it = std::find_if(list.begin(), list.end(), [&](const Interface& i) {
    // Both must match: the right GUID with another interface pointer gives EFI_NOT_FOUND.
    return SameGuid(i.guid, guid) && i.interface == interface;
  });
  if (it == list.end()) {
    return EFI_NOT_FOUND;
  }
  list.erase(it);
  // This may flag older entries of the same handle and GUID again, which is harmless because they
  // were flagged when they were uninstalled.
  for (auto& inst : installations_) {
    if (inst.handle == handle && SameGuid(inst.guid, guid)) {
      inst.removed = true;
    }
  }
  if (list.empty()) {
    live_.erase(handle);  // a handle lives only while it carries a protocol
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::HandleProtocol(EFI_HANDLE handle, const EFI_GUID& guid,
                                            void** interface) const {
  const HandleRecord* record = Find(handle);
  if (record == nullptr || interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (const auto& i : record->interfaces) {
    if (SameGuid(i.guid, guid)) {
      *interface = i.interface;
      return EFI_SUCCESS;
    }
  }
  *interface = nullptr;
  // A live handle without the protocol gives EFI_UNSUPPORTED and a null interface; an unknown
  // handle gives EFI_INVALID_PARAMETER and leaves the output alone.
  return EFI_UNSUPPORTED;
}

ProtocolDatabase::Registration* ProtocolDatabase::FindRegistration(void* key) {
  for (auto& r : registrations_) {
    // The key is compared with the registrations' addresses and not dereferenced, so a bad key is
    // simply not found.
    if (r.get() == key) {
      return r.get();
    }
  }
  return nullptr;
}

// Consumes the queue as it reads: with 3 and 5 pending and 3 uninstalled since, it drops 3 and
// returns 5, and the next call returns nothing.
std::optional<size_t> ProtocolDatabase::NextPending(Registration& r) {
  while (!r.pending.empty()) {
    size_t i = r.pending.front();
    r.pending.pop_front();
    if (!installations_[i].removed) {
      return i;
    }
  }
  return std::nullopt;
}

EFI_STATUS ProtocolDatabase::Locate(const EFI_GUID& guid, void* registration, void** interface) {
  if (interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *interface = nullptr;
  if (registration != nullptr) {
    Registration* r = FindRegistration(registration);
    // Checked before NextPending, so a call with the wrong GUID uses up no pending entry.
    if (r == nullptr || !SameGuid(r->guid, guid)) {
      return EFI_NOT_FOUND;
    }
    // Each successful call moves on to the next new installation. The queue is shared with
    // ByRegisterNotify searches, so an entry taken by one is gone for the other.
    auto next = NextPending(*r);
    if (!next) {
      return EFI_NOT_FOUND;
    }
    *interface = installations_[*next].interface;
    return EFI_SUCCESS;
  }
  // Without a registration the oldest installation still in place wins.
  for (const auto& inst : installations_) {
    if (!inst.removed && SameGuid(inst.guid, guid)) {
      *interface = inst.interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS ProtocolDatabase::RegisterNotify(const EFI_GUID& guid, EFI_EVENT event,
                                            void** registration) {
  if (registration == nullptr || !events_.IsEvent(event)) {
    return EFI_INVALID_PARAMETER;
  }
  // Held by unique_ptr so that the address given out as the key survives growth of the vector. The
  // queue starts empty: earlier installations are not reported through it.
  registrations_.push_back(std::make_unique<Registration>(Registration{guid, event, {}}));
  *registration = registrations_.back().get();
  return EFI_SUCCESS;
}

std::vector<ProtocolDatabase::NotifyWait> ProtocolDatabase::NotifyWaits() const {
  std::vector<NotifyWait> waits;
  for (const auto& r : registrations_) {
    bool installed = false;
    // The removed flag is ignored on purpose of the result: installed means the GUID appears
    // anywhere in the log, even if it came before the registration or was uninstalled since.
    for (const Installation& i : installations_) installed |= SameGuid(i.guid, r->guid);
    waits.push_back({r->guid, r->event, installed});
  }
  return waits;
}

EFI_STATUS ProtocolDatabase::FindHandles(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* guid,
                                         void* key, std::vector<EFI_HANDLE>& out) {
  out.clear();
  switch (type) {
    case AllHandles:
      // Lists handles in order of creation, leaving out those that lost their last protocol.
      for (const auto& h : handles_) {
        if (IsHandle(h.get())) {
          out.push_back(h.get());
        }
      }
      break;
    case ByProtocol:
      if (guid == nullptr) {
        return EFI_INVALID_PARAMETER;
      }
      // No handle comes up twice, since it has at most one unremoved entry per GUID.
      for (const auto& inst : installations_) {
        if (!inst.removed && SameGuid(inst.guid, *guid)) {
          out.push_back(inst.handle);
        }
      }
      break;
    case ByRegisterNotify: {
      Registration* r = FindRegistration(key);
      if (r == nullptr) {
        return EFI_INVALID_PARAMETER;
      }
      if (auto next = NextPending(*r)) {
        out.push_back(installations_[*next].handle);  // one handle per call
      }
      break;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
  // For ByRegisterNotify this is how a caller learns that the queue is drained.
  return out.empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

}  // namespace sim
