// The architecture seam of the host build: every CPU-level access of the driver goes to the
// current simulated machine. The loaded driver module resolves these symbols against the
// program, so they keep default visibility.
#include <cstdio>
#include <cstdlib>

#include "machine/machine.h"
#include "platform/arch.h"

#define PD_SEAM_EXPORT __attribute__((visibility("default")))

namespace sim {

namespace {
thread_local Machine* gCurrentMachine = nullptr;
}  // namespace

// Defined beside the seam so that whatever program sets a machine also links the seam in (the
// driver module it loads resolves these symbols against the program).
Machine* Machine::Current() {
  return gCurrentMachine;
}
void Machine::SetCurrent(Machine* machine) {
  gCurrentMachine = machine;
}

}  // namespace sim

namespace {

sim::Machine& Current() {
  sim::Machine* machine = sim::Machine::Current();
  if (machine == nullptr) {
    std::fputs("architecture seam used with no simulated machine set\n", stderr);
    std::abort();
  }
  return *machine;
}

}  // namespace

extern "C" {

PD_SEAM_EXPORT uint8_t ArchIoRead8(uint16_t Port) {
  return Current().In8(Port);
}
PD_SEAM_EXPORT uint16_t ArchIoRead16(uint16_t Port) {
  return Current().In16(Port);
}
PD_SEAM_EXPORT uint32_t ArchIoRead32(uint16_t Port) {
  return Current().In32(Port);
}
PD_SEAM_EXPORT void ArchIoWrite8(uint16_t Port, uint8_t Value) {
  Current().Out8(Port, Value);
}
PD_SEAM_EXPORT void ArchIoWrite16(uint16_t Port, uint16_t Value) {
  Current().Out16(Port, Value);
}
PD_SEAM_EXPORT void ArchIoWrite32(uint16_t Port, uint32_t Value) {
  Current().Out32(Port, Value);
}

PD_SEAM_EXPORT uint8_t ArchMmioRead8(uint64_t Address) {
  return Current().Read8(Address);
}
PD_SEAM_EXPORT uint16_t ArchMmioRead16(uint64_t Address) {
  return Current().Read16(Address);
}
PD_SEAM_EXPORT uint32_t ArchMmioRead32(uint64_t Address) {
  return Current().Read32(Address);
}
PD_SEAM_EXPORT void ArchMmioWrite8(uint64_t Address, uint8_t Value) {
  Current().Write8(Address, Value);
}
PD_SEAM_EXPORT void ArchMmioWrite16(uint64_t Address, uint16_t Value) {
  Current().Write16(Address, Value);
}
PD_SEAM_EXPORT void ArchMmioWrite32(uint64_t Address, uint32_t Value) {
  Current().Write32(Address, Value);
}

PD_SEAM_EXPORT uint8_t ArchWaitPortBits(uint16_t Port, uint8_t Mask, uint8_t Wanted,
                                        uint32_t MaxReads, uint8_t* LastValue) {
  return Current().WaitPortBits(Port, Mask, Wanted, MaxReads, LastValue) ? 1 : 0;
}
PD_SEAM_EXPORT uint8_t ArchPmTimerDelay(const ARCH_PM_TIMER_DELAY* Delay, uint64_t* ElapsedTicks,
                                        uint8_t* Stuck) {
  const sim::TimerDelay delay{Delay->Port,         Delay->DifferenceMask, Delay->StuckReadings,
                              Delay->Microseconds, Delay->Multiplier,     Delay->Divisor};
  sim::TimerDelayEnd end;
  if (!Current().PmTimerDelay(delay, &end)) return 0;
  *ElapsedTicks = end.elapsed_ticks;
  *Stuck = end.stuck ? 1 : 0;
  return 1;
}

PD_SEAM_EXPORT void ArchDeadLoop(void) {
  if (sim::Machine* machine = sim::Machine::Current()) machine->Halt();
  std::abort();  // no handler, or it returned: the boot is over for good
}

}  // extern "C"
