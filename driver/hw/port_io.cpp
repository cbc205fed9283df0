// Single port accesses, passed straight to the architecture seam.
#include "hw/port_io.h"

#include "platform/arch.h"

UINT8 IoRead8(UINT16 Port) {
  return ArchIoRead8(Port);
}

UINT8 IoWrite8(UINT16 Port, UINT8 Value) {
  ArchIoWrite8(Port, Value);
  return Value;
}

UINT32 IoRead32(UINT16 Port) {
  return ArchIoRead32(Port);
}

VOID IoWrite32(UINT16 Port, UINT32 Value) {
  ArchIoWrite32(Port, Value);
}
