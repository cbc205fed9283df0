// The runtime services table: the variable services on the current Firmware's store.
#include <cstdio>
#include <cstdlib>

#include "firmware/firmware.h"

namespace sim {

namespace {

// The table's functions get no context argument, so each service looks the firmware up when it is
// called. With none in place the process aborts, since there would be no object to return a
// reference to.
Firmware& Fw() {
  Firmware* fw = Firmware::Current();
  if (fw == nullptr) {
    std::fprintf(stderr, "runtime service called with no simulated firmware in place\n");
    std::abort();
  }
  return *fw;
}

EFI_STATUS EFIAPI GetVariableService(const CHAR16* name, const EFI_GUID* guid, UINT32* attrs,
                                     UINTN* size, VOID* data) {
  // guid is dereferenced in the call below, so a null one has to be turned away first. attrs and
  // data go through unchecked.
  if (name == nullptr || guid == nullptr || size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return Fw().variables().Get(name, *guid, attrs, size, data);
}

EFI_STATUS EFIAPI GetNextVariableNameService(UINTN* name_size, CHAR16* name, EFI_GUID* guid) {
  return Fw().variables().GetNextName(name_size, name, guid);
}

EFI_STATUS EFIAPI SetVariableService(const CHAR16* name, const EFI_GUID* guid, UINT32 attrs,
                                     UINTN size, const VOID* data) {
  // The return address is taken in the service itself, where it points into the code that called
  // the table entry; one level deeper it would point back here.
  return Fw().SetVariableService(name, guid, attrs, size, data, __builtin_return_address(0));
}

EFI_STATUS EFIAPI UnsupportedRuntimeService() {
  Fw().NoteUnsupportedCall(__builtin_return_address(0));
  return EFI_UNSUPPORTED;
}

}  // namespace

EFI_RUNTIME_SERVICES MakeRuntimeServices() {
  EFI_RUNTIME_SERVICES rt{};
  // The table behind the header is treated as an array of pointers and filled with the fallback
  // first. An entry not assigned below then returns EFI_UNSUPPORTED instead of being a jump
  // through null.
  auto* slots = reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(&rt) + sizeof rt.Hdr);
  size_t count = (sizeof rt - sizeof rt.Hdr) / sizeof(void*);
  for (size_t i = 0; i < count; ++i) {
    slots[i] = reinterpret_cast<void*>(&UnsupportedRuntimeService);
  }
  rt.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  // Major version in the upper 16 bits, minor times ten in the lower: 2.7 becomes 0x00020046.
  rt.Hdr.Revision = (2 << 16) | 70;
  rt.Hdr.HeaderSize = sizeof rt;
  rt.GetVariable = GetVariableService;
  rt.GetNextVariableName = GetNextVariableNameService;
  rt.SetVariable = SetVariableService;
  SealTableHeader(&rt.Hdr);
  return rt;
}

}  // namespace sim
