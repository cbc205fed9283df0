// Simulated time of one machine: nanoseconds since power-on. The machine advances it with every
// access; devices that depend on time (the real-time clock, the PM timer) read it.
#pragma once

#include <cstdint>

namespace sim {

struct SimClock {
  uint64_t ns = 0;
};

constexpr uint64_t kNsPerSecond = 1'000'000'000;

}  // namespace sim
