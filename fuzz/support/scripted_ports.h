// The architecture seam for fuzz targets of the hardware-access code alone: a device whose every
// answer comes from a script of input bytes. EC status and data reads, CMOS data reads and the
// PM-timer port register each take the next script byte; the PM timer advances by 1 to 256 ticks
// per read, as a running timer does. Once the script is used up the device turns benign: the EC
// status reads 0x01 (output full, input empty), everything else 0. Writes are taken and dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

void SetPortScript(const uint8_t* data, size_t size);
// Port reads since the script was set.
uint64_t ScriptedPortReads();

}  // namespace fuzzing
