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

// Halts the boot for good.
[[noreturn]] void ArchDeadLoop(void);
}
