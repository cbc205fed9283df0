// The boot services table: EFIAPI functions that check their arguments as the firmware does and
// hand the work to the current Firmware. The caller's return address is taken here, so that
// pool blocks and events are charged to the driver code that asked for them.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/firmware.h"

namespace sim {

namespace {

// Each service finds the firmware at call time, so the table from MakeBootServices carries no
// pointer to one. Aborting also covers services such as RaiseTPL, which have no status to fail
// with.
Firmware& Fw() {
  Firmware* fw = Firmware::Current();
  if (fw == nullptr) {
    std::fprintf(stderr, "firmware service called with no simulated firmware in place\n");
    std::abort();
  }
  return *fw;
}

// A macro and not a function, since level 0 means the function it is written in: in a service that
// gives the driver's call site, in a helper it would give a place in this file.
#define CALLER __builtin_return_address(0)

EFI_TPL EFIAPI RaiseTplService(EFI_TPL tpl) {
  return Fw().event_system().Raise(tpl);
}

VOID EFIAPI RestoreTplService(EFI_TPL tpl) {
  Fw().event_system().Restore(tpl);
}

EFI_STATUS EFIAPI AllocatePoolService(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer) {
  return Fw().pool().Allocate(type, size, buffer, CALLER);
}

EFI_STATUS EFIAPI FreePoolService(VOID* buffer) {
  return Fw().pool().Free(buffer, CALLER);
}

// Takes the same path as CreateEventEx, with a null group.
EFI_STATUS EFIAPI CreateEventService(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify,
                                     VOID* context, EFI_EVENT* event) {
  return Fw().event_system().Create(type, tpl, notify, context, nullptr, event, CALLER);
}

EFI_STATUS EFIAPI CreateEventExService(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify,
                                       const VOID* context, const EFI_GUID* group,
                                       EFI_EVENT* event) {
  return Fw().event_system().Create(type, tpl, notify, context, group, event, CALLER);
}

EFI_STATUS EFIAPI SignalEventService(EFI_EVENT event) {
  return Fw().event_system().Signal(event);
}

EFI_STATUS EFIAPI CloseEventService(EFI_EVENT event) {
  return Fw().event_system().Close(event);
}

EFI_STATUS EFIAPI CheckEventService(EFI_EVENT event) {
  return Fw().event_system().Check(event);
}

EFI_STATUS EFIAPI InstallProtocolInterfaceService(EFI_HANDLE* handle, const EFI_GUID* protocol,
                                                  EFI_INTERFACE_TYPE type, VOID* interface) {
  if (handle == nullptr || protocol == nullptr || type != EFI_NATIVE_INTERFACE) {
    return EFI_INVALID_PARAMETER;
  }
  Firmware& fw = Fw();
  // Bad arguments return before the fault point is consulted, and an injected failure returns
  // before the database is touched. HandleProtocol and LocateProtocol share this fault point, each
  // with an error status of its own.
  if (fw.faults().Hit(Faults::kProtocolCall)) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS status = fw.protocols().Install(handle, *protocol, interface);
  // Runs whether or not the install succeeded; the status is saved first, so the caller still gets
  // the install's own result.
  fw.event_system().DispatchPending();
  return status;
}

EFI_STATUS EFIAPI UninstallProtocolInterfaceService(EFI_HANDLE handle, const EFI_GUID* protocol,
                                                    VOID* interface) {
  if (protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().protocols().Uninstall(handle, *protocol, interface);
}

EFI_STATUS EFIAPI HandleProtocolService(EFI_HANDLE handle, const EFI_GUID* protocol,
                                        VOID** interface) {
  if (protocol == nullptr || interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Firmware& fw = Fw();
  // An injected failure clears the output too, so a driver that ignores the status finds null and
  // not a stale pointer.
  if (fw.faults().Hit(Faults::kProtocolCall)) {
    *interface = nullptr;
    return EFI_UNSUPPORTED;
  }
  return fw.protocols().HandleProtocol(handle, *protocol, interface);
}

EFI_STATUS EFIAPI RegisterProtocolNotifyService(const EFI_GUID* protocol, EFI_EVENT event,
                                                VOID** registration) {
  if (protocol == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().protocols().RegisterNotify(*protocol, event, registration);
}

EFI_STATUS EFIAPI LocateHandleService(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol,
                                      VOID* key, UINTN* buffer_size, EFI_HANDLE* buffer) {
  if (buffer_size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::vector<EFI_HANDLE> found;
  EFI_STATUS status = Fw().protocols().FindHandles(type, protocol, key, found);
  if (EFI_ERROR(status)) {
    return status;
  }
  // Sizes are in bytes. With 3 handles of 8 bytes found, a caller passing 16 gets 24 written back
  // and EFI_BUFFER_TOO_SMALL. This test comes before the buffer check, so a first call with size 0
  // and a null buffer learns the size instead of being rejected.
  UINTN needed = found.size() * sizeof(EFI_HANDLE);
  if (*buffer_size < needed) {
    *buffer_size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  std::memcpy(buffer, found.data(), needed);
  *buffer_size = needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LocateHandleBufferService(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol,
                                            VOID* key, UINTN* count, EFI_HANDLE** buffer) {
  if (count == nullptr || buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *count = 0;
  *buffer = nullptr;
  Firmware& fw = Fw();
  std::vector<EFI_HANDLE> found;
  EFI_STATUS status = fw.protocols().FindHandles(type, protocol, key, found);
  // Noted before the status is tested, so failed searches are noted as well.
  fw.NoteHandleSearch(protocol, found.size());
  if (EFI_ERROR(status)) {
    return status;
  }
  // The array is a pool block charged to the driver, which has to release it with FreePool. Count
  // and buffer keep the 0 and null set above until the copy is done, so a failed search or
  // allocation leaves no half-set pair.
  VOID* block = nullptr;
  status =
      fw.pool().Allocate(EfiBootServicesData, found.size() * sizeof(EFI_HANDLE), &block, CALLER);
  if (EFI_ERROR(status)) {
    return EFI_OUT_OF_RESOURCES;
  }
  std::memcpy(block, found.data(), found.size() * sizeof(EFI_HANDLE));
  *buffer = static_cast<EFI_HANDLE*>(block);
  *count = found.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LocateProtocolService(const EFI_GUID* protocol, VOID* registration,
                                        VOID** interface) {
  if (protocol == nullptr || interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Firmware& fw = Fw();
  if (fw.faults().Hit(Faults::kProtocolCall)) {
    *interface = nullptr;
    return EFI_NOT_FOUND;
  }
  return fw.protocols().Locate(*protocol, registration, interface);
}

EFI_STATUS EFIAPI InstallConfigurationTableService(const EFI_GUID* guid, VOID* table) {
  return Fw().InstallConfigurationTableService(guid, table);
}

EFI_STATUS EFIAPI StallService(UINTN microseconds) {
  Fw().Stall(microseconds);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CalculateCrc32Service(const VOID* data, UINTN size, UINT32* crc) {
  if (data == nullptr || crc == nullptr || size == 0) {
    return EFI_INVALID_PARAMETER;
  }
  // With a null buffer crc32 returns zlib's starting value. Each round feeds the running value
  // back in, so the chunks give the same result as one pass: 2.5 GiB goes through as 1, 1 and 0.5
  // GiB.
  uLong value = crc32(0L, Z_NULL, 0);
  auto* bytes = static_cast<const Bytef*>(data);
  while (size > 0) {  // zlib takes 32-bit lengths
    uInt chunk = size > 0x40000000 ? 0x40000000 : static_cast<uInt>(size);
    value = crc32(value, bytes, chunk);
    bytes += chunk;
    size -= chunk;
  }
  *crc = static_cast<UINT32>(value);
  return EFI_SUCCESS;
}

VOID EFIAPI CopyMemService(VOID* destination, const VOID* source, UINTN length) {
  // Null pointers are accepted when the length is 0, as they are not used then. memmove, unlike
  // memcpy, allows the ranges to overlap.
  if (length != 0) {
    std::memmove(destination, source, length);
  }
}

VOID EFIAPI SetMemService(VOID* buffer, UINTN size, UINT8 value) {
  if (size != 0) {
    std::memset(buffer, value, size);
  }
}

// Fills the slots the firmware does not offer. Whatever the slot's arguments, the caller
// cleans up its own stack under the UEFI calling convention, so one function serves all.
EFI_STATUS EFIAPI UnsupportedService() {
  Fw().NoteUnsupportedCall(CALLER);
  return EFI_UNSUPPORTED;
}

}  // namespace

// Fills every slot first and then replaces those on offer, so a slot not named below notes the
// call and returns EFI_UNSUPPORTED where a null would crash the caller. The fill relies on
// everything after the header being pointer-sized.
EFI_BOOT_SERVICES MakeBootServices() {
  EFI_BOOT_SERVICES bs{};
  auto* slots = reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(&bs) + sizeof bs.Hdr);
  size_t count = (sizeof bs - sizeof bs.Hdr) / sizeof(void*);
  for (size_t i = 0; i < count; ++i) {
    slots[i] = reinterpret_cast<void*>(&UnsupportedService);
  }
  bs.Reserved = nullptr;
  bs.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  // Major version in the upper 16 bits, minor in the lower: 2 and 70 give 0x00020046, which is
  // UEFI 2.7.
  bs.Hdr.Revision = (2 << 16) | 70;
  bs.Hdr.HeaderSize = sizeof bs;
  bs.RaiseTPL = RaiseTplService;
  bs.RestoreTPL = RestoreTplService;
  bs.AllocatePool = AllocatePoolService;
  bs.FreePool = FreePoolService;
  bs.CreateEvent = CreateEventService;
  bs.SignalEvent = SignalEventService;
  bs.CloseEvent = CloseEventService;
  bs.CheckEvent = CheckEventService;
  bs.InstallProtocolInterface = InstallProtocolInterfaceService;
  bs.UninstallProtocolInterface = UninstallProtocolInterfaceService;
  bs.HandleProtocol = HandleProtocolService;
  bs.RegisterProtocolNotify = RegisterProtocolNotifyService;
  bs.LocateHandle = LocateHandleService;
  bs.InstallConfigurationTable = InstallConfigurationTableService;
  bs.Stall = StallService;
  bs.LocateHandleBuffer = LocateHandleBufferService;
  bs.LocateProtocol = LocateProtocolService;
  bs.CalculateCrc32 = CalculateCrc32Service;
  bs.CopyMem = CopyMemService;
  bs.SetMem = SetMemService;
  bs.CreateEventEx = CreateEventExService;
  // Has to come last: the checksum covers HeaderSize bytes, here the entire table, so a slot
  // changed afterwards makes it stale until the table is sealed again.
  SealTableHeader(&bs.Hdr);
  return bs;
}

// HeaderSize must be set beforehand, as it decides how many bytes are summed. The CRC field lies
// within them and counts as zero, so it is cleared first.
void SealTableHeader(EFI_TABLE_HEADER* header) {
  header->CRC32 = 0;
  header->CRC32 =
      static_cast<UINT32>(crc32(0L, reinterpret_cast<const Bytef*>(header), header->HeaderSize));
}

}  // namespace sim
