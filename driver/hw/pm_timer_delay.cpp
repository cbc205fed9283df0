// Busy-wait delay on the ACPI PM timer (3.579545 MHz), or on port 0x80 reads when the chipset
// reports no timer port.
#include "core/platform/arch.h"
#include "hw/ec.h"
#include "hw/port_io.h"

namespace {

constexpr UINT64 kPmTimerPortRegister = 0xFED80364;
constexpr UINT16 kDelayPort = 0x80;
constexpr UINT64 kMicrosecondsPerDelayRead = 2;

// Ticks to microseconds as ticks * 28 / 100, the product kept in 32 bits.
UINT32 TicksToMicroseconds(UINT32 Ticks) {
  return static_cast<UINT32>(Ticks * 28u) / 100u;
}

// A reading below the start is taken as one wrap of the counter.
UINT32 ElapsedTicks(UINT32 Start, UINT32 Current) {
  if (Current >= Start) {
    return Current - Start;
  }
  return Current + (0xFFFFFFFFu - Start);
}

VOID DelayOnPmTimer(UINT16 TimerPort, UINT64 Microseconds) {
  UINT32 Start = IoRead32(TimerPort);
  while (TicksToMicroseconds(ElapsedTicks(Start, IoRead32(TimerPort))) <= Microseconds) {
  }
}

VOID DelayOnPort80(UINT64 Microseconds) {
  for (UINT64 Read = 0; Read < Microseconds / kMicrosecondsPerDelayRead; ++Read) {
    IoRead8(kDelayPort);
  }
}

}  // namespace

EFI_STATUS PmTimerDelay(UINT64 Microseconds) {
  UINT16 TimerPort = ArchMmioRead16(kPmTimerPortRegister);
  if (TimerPort != 0) {
    DelayOnPmTimer(TimerPort, Microseconds);
  } else {
    DelayOnPort80(Microseconds);
  }
  return EFI_SUCCESS;
}
