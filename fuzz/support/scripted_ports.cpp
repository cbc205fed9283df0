/*
 * Answers the architecture's port and MMIO reads from one byte script whose position the globals
 * hold. The EC, CMOS, timer and timer-port-register reads draw from the same position, so the
 * order of the driver's reads decides which byte each gets. SetPortScript comes before each run:
 * it rewinds the position and clears the timer and read count. It keeps only the pointer, so the
 * input must outlive the reads.
 */
#include "support/scripted_ports.h"

#include "platform/arch.h"

namespace fuzzing {
namespace {

constexpr uint64_t kPmTimerPortRegister = 0xFED80364;
constexpr uint16_t kPmTimerPort = 0x808;
constexpr uint8_t kBenignEcStatus = 0x01;

const uint8_t* gScript = nullptr;
size_t gScriptSize = 0;
size_t gScriptAt = 0;
uint32_t gTimer = 0;
uint64_t gReads = 0;

bool ScriptLeft() {
  return gScriptAt < gScriptSize;
}

uint8_t NextByte(uint8_t when_used_up) {
  return ScriptLeft() ? gScript[gScriptAt++] : when_used_up;
}

uint8_t ReadPort(uint16_t port) {
  ++gReads;
  switch (port) {
    case 0x66:
    case 0x6C:
      return NextByte(kBenignEcStatus);
    case 0x62:
    case 0x68:
    case 0x71:
    case 0x73:
      return NextByte(0);
    default:
      return 0;
  }
}

uint32_t ReadTimer() {
  // The added 1 makes even a zero or used-up script byte move the timer, so time never stands
  // still.
  gTimer += 1u + NextByte(0);
  return gTimer;
}

}  // namespace

void SetPortScript(const uint8_t* data, size_t size) {
  gScript = data;
  gScriptSize = size;
  gScriptAt = 0;
  gTimer = 0;
  gReads = 0;
}

uint64_t ScriptedPortReads() {
  return gReads;
}

}  // namespace fuzzing

extern "C" {

uint8_t ArchIoRead8(uint16_t Port) {
  return fuzzing::ReadPort(Port);
}
uint16_t ArchIoRead16(uint16_t Port) {
  return static_cast<uint16_t>(fuzzing::ReadPort(Port) | fuzzing::ReadPort(Port + 1) << 8);
}
uint32_t ArchIoRead32(uint16_t Port) {
  if (Port == fuzzing::kPmTimerPort) return fuzzing::ReadTimer();
  uint32_t value = 0;
  // The highest port is read first, so its script byte comes first: at Port 0x60, port 0x62 fills
  // bits 16 to 23.
  for (int i = 3; i >= 0; --i)
    value = value << 8 | fuzzing::ReadPort(static_cast<uint16_t>(Port + i));
  return value;
}
void ArchIoWrite8(uint16_t, uint8_t) {}
void ArchIoWrite16(uint16_t, uint16_t) {}
void ArchIoWrite32(uint16_t, uint32_t) {}

uint8_t ArchMmioRead8(uint64_t) {
  return 0;
}
uint16_t ArchMmioRead16(uint64_t Address) {
  if (Address != fuzzing::kPmTimerPortRegister) return 0;
  // An odd byte gives the port, an even one 0; a used-up script counts as odd.
  return fuzzing::NextByte(1) & 1 ? fuzzing::kPmTimerPort : 0;
}
uint32_t ArchMmioRead32(uint64_t Address) {
  return ArchMmioRead16(Address);
}
void ArchMmioWrite8(uint64_t, uint8_t) {}
void ArchMmioWrite16(uint64_t, uint16_t) {}
void ArchMmioWrite32(uint64_t, uint32_t) {}

// Scripted readings follow the input, not a device model: the driver's loops read them.
uint8_t ArchWaitPortBits(uint16_t, uint8_t, uint8_t, uint32_t, uint8_t*) {
  return 0;
}
uint8_t ArchPmTimerDelay(const ARCH_PM_TIMER_DELAY*, uint64_t*, uint8_t*) {
  return 0;
}

[[noreturn]] void ArchDeadLoop(void) {
  // Ends the run at once as a crash instead of a hang.
  __builtin_trap();
}

}  // extern "C"
