// The HOB list handed over by the earlier firmware phases, built from a profile: the hand-off
// information HOB first, then the profile's HOBs, then (unless the profile leaves it out) the
// end-of-list HOB. The hand-off HOB gives the list's extent the standard way: its end-of-list
// address is the last 8 bytes of the list (where the end-of-list HOB is, when there is one) and
// its free memory starts right after the list.
#pragma once

#include <cstdint>
#include <vector>

#include "firmware/low_arena.h"
#include "profile/profile.h"

namespace sim {

constexpr uint16_t kHobTypeHandoff = 0x0001;
constexpr uint16_t kHobTypeGuidExtension = 0x0004;
constexpr uint16_t kHobTypeEndOfList = 0xFFFF;

// The list's bytes as if placed at `address` (the hand-off HOB records where the list ends).
// Every HOB's length is rounded up to 8 bytes; raw HOBs are placed byte for byte. Throws
// std::invalid_argument for a HOB whose length does not fit the 16-bit length field or that uses
// a reserved type.
std::vector<uint8_t> BuildHobList(const std::vector<profile::Hob>& hobs, uint64_t address,
                                  bool end_of_list = true);

// The list placed in memory below 4 GiB, in a block of exactly its size; the returned block
// belongs to the arena.
void* PlaceHobList(const std::vector<profile::Hob>& hobs, bool end_of_list, LowArena& arena);

}  // namespace sim
