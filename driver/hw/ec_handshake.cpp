// The ACPI embedded-controller handshake: bounded polls of the status register around each byte
// that crosses the command or data port.
#include "hw/ec.h"

#include "hw/port_io.h"
#include "platform/arch.h"

namespace {

constexpr UINT8 kOutputBufferFull = 0x01;
constexpr UINT8 kInputBufferFull = 0x02;
constexpr UINT32 kMaxStatusPolls = 65536;

// Reads the status port until (status AND Mask) equals Wanted, at most kMaxStatusPolls times.
// The platform may make the whole wait itself; then its last reading decides.
EFI_STATUS EcWaitStatus(UINT16 CommandPort, UINT8 Mask, UINT8 Wanted) {
  UINT8 Last = 0;
  if (ArchWaitPortBits(CommandPort, Mask, Wanted, kMaxStatusPolls, &Last)) {
    return (Last & Mask) == Wanted ? EFI_SUCCESS : EFI_DEVICE_ERROR;
  }
  for (UINT32 Poll = 0; Poll < kMaxStatusPolls; ++Poll) {
    if ((IoRead8(CommandPort) & Mask) == Wanted) {
      return EFI_SUCCESS;
    }
  }
  return EFI_DEVICE_ERROR;
}

// Waits for room, writes the byte, then waits for the EC to take it; only the first wait can fail
// the step, since the byte is out once written.
EFI_STATUS EcPutByte(UINT16 CommandPort, UINT16 Port, UINT8 Value) {
  EFI_STATUS Status = EcWaitInputEmpty(CommandPort);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  IoWrite8(Port, Value);
  EcWaitInputEmpty(CommandPort);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EcWaitOutputFull(UINT16 CommandPort) {
  return EcWaitStatus(CommandPort, kOutputBufferFull, kOutputBufferFull);
}

EFI_STATUS EcWaitInputEmpty(UINT16 CommandPort) {
  return EcWaitStatus(CommandPort, kInputBufferFull, 0);
}

EFI_STATUS EcSendCommand(UINT16 CommandPort, UINT8 Command) {
  return EcPutByte(CommandPort, CommandPort, Command);
}

EFI_STATUS EcWriteData(UINT16 CommandPort, UINT16 DataPort, UINT8 Value) {
  return EcPutByte(CommandPort, DataPort, Value);
}

EFI_STATUS EcReadData(UINT16 CommandPort, UINT16 DataPort, UINT8* Value) {
  EFI_STATUS Status = EcWaitOutputFull(CommandPort);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  *Value = IoRead8(DataPort);
  return EFI_SUCCESS;
}
