// The architecture seam for the real firmware: port instructions for I/O, volatile accesses for
// fixed physical addresses. Boot-time firmware maps memory one to one, so a physical address is
// also the pointer to it.
#include "platform/arch.h"

static inline volatile uint8_t* Mmio8(uint64_t Address) {
  return reinterpret_cast<volatile uint8_t*>(static_cast<uintptr_t>(Address));
}

static inline volatile uint16_t* Mmio16(uint64_t Address) {
  return reinterpret_cast<volatile uint16_t*>(static_cast<uintptr_t>(Address));
}

static inline volatile uint32_t* Mmio32(uint64_t Address) {
  return reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(Address));
}

extern "C" {

uint8_t ArchIoRead8(uint16_t Port) {
  uint8_t Value;
  __asm__ __volatile__("inb %w1, %b0" : "=a"(Value) : "Nd"(Port) : "memory");
  return Value;
}

uint16_t ArchIoRead16(uint16_t Port) {
  uint16_t Value;
  __asm__ __volatile__("inw %w1, %w0" : "=a"(Value) : "Nd"(Port) : "memory");
  return Value;
}

uint32_t ArchIoRead32(uint16_t Port) {
  uint32_t Value;
  __asm__ __volatile__("inl %w1, %k0" : "=a"(Value) : "Nd"(Port) : "memory");
  return Value;
}

void ArchIoWrite8(uint16_t Port, uint8_t Value) {
  __asm__ __volatile__("outb %b0, %w1" : : "a"(Value), "Nd"(Port) : "memory");
}

void ArchIoWrite16(uint16_t Port, uint16_t Value) {
  __asm__ __volatile__("outw %w0, %w1" : : "a"(Value), "Nd"(Port) : "memory");
}

void ArchIoWrite32(uint16_t Port, uint32_t Value) {
  __asm__ __volatile__("outl %k0, %w1" : : "a"(Value), "Nd"(Port) : "memory");
}

uint8_t ArchMmioRead8(uint64_t Address) {
  return *Mmio8(Address);
}

uint16_t ArchMmioRead16(uint64_t Address) {
  return *Mmio16(Address);
}

uint32_t ArchMmioRead32(uint64_t Address) {
  return *Mmio32(Address);
}

void ArchMmioWrite8(uint64_t Address, uint8_t Value) {
  *Mmio8(Address) = Value;
}

void ArchMmioWrite16(uint64_t Address, uint16_t Value) {
  *Mmio16(Address) = Value;
}

void ArchMmioWrite32(uint64_t Address, uint32_t Value) {
  *Mmio32(Address) = Value;
}

// Real hardware gives no wait a known end: the driver's own loop makes every read.
uint8_t ArchWaitPortBits(uint16_t, uint8_t, uint8_t, uint32_t, uint8_t*) {
  return 0;
}

uint8_t ArchPmTimerDelay(const ARCH_PM_TIMER_DELAY*, uint64_t*, uint8_t*) {
  return 0;
}

// Interrupts off and a halt in a loop: nothing after this point may run, and a stray interrupt
// or NMI only lands back in the loop.
[[noreturn]] void ArchDeadLoop(void) {
  __asm__ __volatile__("cli" ::: "memory");
  for (;;) {
    __asm__ __volatile__("hlt" ::: "memory");
  }
}
}
