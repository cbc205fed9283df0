// Busy-wait delay on the ACPI PM timer (3.579545 MHz), or on port 0x80 reads when the chipset
// reports no timer port.
#include "hw/pm_timer.h"

#include "hw/port_io.h"
#include "platform/arch.h"

namespace {

constexpr UINT64 kPmTimerPortRegister = 0xFED80364;
constexpr UINT16 kDelayPort = 0x80;
constexpr UINT64 kMicrosecondsPerDelayRead = 2;

// Consecutive readings lie far less than 2^24 ticks (4.7 s) apart, so the difference of two of
// them, taken in 24 bits, is the time between them on a 24-bit and on a 32-bit timer alike, and
// a wrap of either counter is counted right.
constexpr UINT32 kReadingDifferenceMask = 0x00FFFFFF;
// A running timer changes between any two readings (a tick is 0.28 us, a read about 1 us);
// this many equal readings in a row mean it has stopped.
constexpr UINT32 kStuckTimerReadings = 65536;

// A tick is 0.279 us: ticks convert to microseconds as ticks * 28 / 100.
constexpr UINT64 kMicrosecondsPerHundredTicks = 28;
constexpr UINT64 kHundredTicks = 100;

UINT64 TicksToMicroseconds(UINT64 Ticks) {
  return Ticks * kMicrosecondsPerHundredTicks / kHundredTicks;
}

VOID DelayOnPort80(UINT64 Microseconds);

// Sums the ticks between readings until they exceed the delay. Returns true when the timer is
// seen to stand still first; *Elapsed holds the ticks summed either way.
BOOLEAN CountPmTimerTicks(UINT16 TimerPort, UINT64 Microseconds, UINT64* Elapsed) {
  UINT32 Previous = IoRead32(TimerPort);
  UINT32 Unchanged = 0;
  while (TicksToMicroseconds(*Elapsed) <= Microseconds) {
    UINT32 Current = IoRead32(TimerPort);
    UINT32 Difference = (Current - Previous) & kReadingDifferenceMask;
    Previous = Current;
    if (Difference != 0) {
      *Elapsed += Difference;
      Unchanged = 0;
    } else if (++Unchanged == kStuckTimerReadings) {
      return true;
    }
  }
  return false;
}

// A timer that has stopped would hold the boot for ever: once it is seen to stand still, the
// rest of the wait is done on port 0x80 reads instead.
VOID DelayOnPmTimer(UINT16 TimerPort, UINT64 Microseconds) {
  const ARCH_PM_TIMER_DELAY Delay = {
      TimerPort,    kReadingDifferenceMask,       kStuckTimerReadings,
      Microseconds, kMicrosecondsPerHundredTicks, kHundredTicks};
  UINT64 Elapsed = 0;
  UINT8 Stuck = 0;
  if (!ArchPmTimerDelay(&Delay, &Elapsed, &Stuck)) {
    Stuck = CountPmTimerTicks(TimerPort, Microseconds, &Elapsed);
  }
  if (Stuck) {
    DelayOnPort80(Microseconds - TicksToMicroseconds(Elapsed));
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
