// The architecture seam: what the CPU does directly. The firmware build implements these with
// port instructions and volatile pointers; the host build routes them to the simulated machine.
#pragma once

#include <stdint.h>

extern "C" {
uint8_t ArchIoRead8(uint16_t Port);
uint16_t ArchIoRead16(uint16_t Port);
uint32_t ArchIoRead32(uint16_t Port);
void ArchIoWrite8(uint16_t Port, uint8_t Value);
void ArchIoWrite16(uint16_t Port, uint16_t Value);
void ArchIoWrite32(uint16_t Port, uint32_t Value);

// Reads and writes of fixed physical addresses: chipset registers, flash, the F segment and the
// PCI express window.
uint8_t ArchMmioRead8(uint64_t Address);
uint16_t ArchMmioRead16(uint64_t Address);
uint32_t ArchMmioRead32(uint64_t Address);
void ArchMmioWrite8(uint64_t Address, uint8_t Value);
void ArchMmioWrite16(uint64_t Address, uint16_t Value);
void ArchMmioWrite32(uint64_t Address, uint32_t Value);

// Whole waits offered to the platform with the driver's own bounds. The platform either makes
// every read the driver's loop would make, gives back how that loop would have ended and returns
// 1, or declines at once (returns 0, nothing read) and the driver runs its loop. Real firmware
// always declines; a simulated machine answers where its devices make the outcome certain.

// Reads the 8-bit Port until (value AND Mask) equals Wanted, at most MaxReads times; LastValue
// is the last value read.
uint8_t ArchWaitPortBits(uint16_t Port, uint8_t Mask, uint8_t Wanted, uint32_t MaxReads,
                         uint8_t* LastValue);

// A delay on a free-running counter read from the 32-bit Port: one reading, then readings until
// the ticks summed between consecutive ones (each difference taken in DifferenceMask) convert,
// as ticks * Multiplier / Divisor, to more than Microseconds; a difference of 0 StuckReadings
// times in a row ends it early as stuck.
struct ARCH_PM_TIMER_DELAY {
  uint16_t Port;
  uint32_t DifferenceMask;
  uint32_t StuckReadings;
  uint64_t Microseconds;
  uint64_t Multiplier;
  uint64_t Divisor;
};

// ElapsedTicks is the sum of the differences when the delay ended, Stuck 1 when it ended early.
uint8_t ArchPmTimerDelay(const ARCH_PM_TIMER_DELAY* Delay, uint64_t* ElapsedTicks, uint8_t* Stuck);

// Halts the boot for good.
[[noreturn]] void ArchDeadLoop(void);
}
