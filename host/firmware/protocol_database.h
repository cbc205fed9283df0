// The protocol database: handles carrying protocol interfaces by GUID, and the registrations of
// RegisterProtocolNotify, whose events are signalled on every later installation.
#pragma once

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "firmware/events.h"
#include "platform/efi_base.h"

namespace sim {

class ProtocolDatabase {
 public:
  explicit ProtocolDatabase(EventSystem& events) : events_(events) {}

  // A null *handle makes a new handle. The notify functions that become due are not run here:
  // the caller dispatches once the database is consistent.
  EFI_STATUS Install(EFI_HANDLE* handle, const EFI_GUID& guid, void* interface);
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID& guid, void* interface);
  EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID& guid, void** interface) const;
  // Without a registration: the first instance installed. With one: the next instance installed
  // since the registration was made or last asked.
  EFI_STATUS Locate(const EFI_GUID& guid, void* registration, void** interface);
  EFI_STATUS RegisterNotify(const EFI_GUID& guid, EFI_EVENT event, void** registration);
  // LocateHandle's search, into `out`; EFI_NOT_FOUND when nothing matches.
  EFI_STATUS FindHandles(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* guid, void* key,
                         std::vector<EFI_HANDLE>& out);
  bool IsHandle(EFI_HANDLE handle) const;

  // Each RegisterProtocolNotify in order: the protocol waited for, the event to signal, and
  // whether that protocol was ever installed (before the registration or after).
  struct NotifyWait {
    EFI_GUID guid;
    EFI_EVENT event;
    bool installed;
  };
  std::vector<NotifyWait> NotifyWaits() const;

 private:
  struct Interface {
    EFI_GUID guid;
    void* interface;
  };
  struct HandleRecord {
    std::vector<Interface> interfaces;
  };
  struct Installation {  // one InstallProtocolInterface, in the order they happened
    EFI_HANDLE handle;
    EFI_GUID guid;
    void* interface;
    bool removed = false;
  };
  struct Registration {
    EFI_GUID guid;
    EFI_EVENT event;
    std::deque<size_t> pending;  // installations not yet handed out
  };

  HandleRecord* Find(EFI_HANDLE handle);
  const HandleRecord* Find(EFI_HANDLE handle) const;
  Registration* FindRegistration(void* key);
  std::optional<size_t> NextPending(Registration& r);

  EventSystem& events_;
  std::vector<std::unique_ptr<HandleRecord>> handles_;  // creation order; never reused
  std::unordered_map<const void*, HandleRecord*> live_;
  std::vector<Installation> installations_;
  std::vector<std::unique_ptr<Registration>> registrations_;
};

}  // namespace sim
