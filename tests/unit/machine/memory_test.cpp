#include <gtest/gtest.h>

#include <algorithm>

#include "ec_host.h"

namespace {

using sim::LegacySegments;
using sim::Machine;
using sim_test::SmallProfile;

TEST(Straps, Bit7OfEachRegisterIsOnePin) {
  profile::Profile profile = SmallProfile();
  profile.straps = 0x5A;
  Machine machine(profile);
  uint8_t levels = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const uint8_t reg = machine.Read8(0xFED801B2 + i);
    EXPECT_NE(reg & 0x7F, 0) << i;  // control bits are there too
    levels = static_cast<uint8_t>(levels | ((reg >> 7) & 1) << i);
  }
  EXPECT_EQ(levels, 0x5A);

  machine.Write8(0xFED801B3, 0x00);  // software cannot change a pin's level
  EXPECT_EQ(machine.Read8(0xFED801B3), 0x80);
  machine.straps().SetRaw(0, 0x7F);
  machine.straps().SetRaw(1, 0x80);
  EXPECT_EQ(machine.Read8(0xFED801B2), 0x7F);
  EXPECT_EQ(machine.straps().Levels(), 0x5A & ~0x01);
  EXPECT_EQ(machine.Read8(0xFED801BA), 0xFF);  // past the last strap register
}

TEST(ProductDataFlash, ReadOnlyBlocksAndTheErasedFault) {
  profile::Profile profile = SmallProfile();
  profile.product_data_first.assign(4096, 0x11);
  profile.product_data_second = {'S', 'N', '1'};  // short: the rest is erased
  Machine machine(profile);
  EXPECT_EQ(machine.Read8(0xFFC41000), 0x11);
  EXPECT_EQ(machine.Read32(0xFFC42000), 0xFF314E53u);
  EXPECT_EQ(machine.Read8(0xFFC42FFF), 0xFF);

  machine.Write8(0xFFC42000, 'X');
  EXPECT_EQ(machine.Read8(0xFFC42000), 'S');
  ASSERT_EQ(machine.flash().writes().records().size(), 1u);
  EXPECT_EQ(machine.flash().writes().records()[0].address, 0xFFC42000u);

  machine.flash().SetReadsErased(true);
  EXPECT_EQ(machine.Read32(0xFFC41000), 0xFFFFFFFFu);
  EXPECT_TRUE(machine.unmapped_accesses().records().empty());
}

TEST(LegacySegments, LockedWritesAreCaughtAndNotApplied) {
  Machine machine(SmallProfile());
  EXPECT_EQ(machine.Read32(0xFFFC0), 0u);
  machine.Write32(0xFFFC0, 0x44434241);  // unlocked at power-on
  EXPECT_EQ(machine.Read32(0xFFFC0), 0x44434241u);

  machine.legacy_segments().Lock(0xE0000, 0x20000);  // the E and F segments
  machine.Write8(0xFFFC0, 'Z');
  machine.Write32(0xF0000, 0x12345678);
  machine.Write8(0xE0000, 'E');
  EXPECT_EQ(machine.Read32(0xFFFC0), 0x44434241u);
  EXPECT_EQ(machine.Read32(0xF0000), 0u);
  EXPECT_EQ(machine.Read8(0xE0000), 0u);
  ASSERT_EQ(machine.legacy_segments().blocked_writes().records().size(), 3u);
  EXPECT_EQ(machine.legacy_segments().blocked_writes().records()[0].address, 0xFFFC0u);
  EXPECT_EQ(machine.legacy_segments().blocked_writes().records()[1].width, 4);

  machine.legacy_segments().Unlock(0xFFFC0, 0x40);
  machine.Write8(0xFFFC0, 'Z');
  machine.Write8(0xFFFBF, 'Y');  // just below the unlocked range
  EXPECT_EQ(machine.Read8(0xFFFC0), 'Z');
  EXPECT_EQ(machine.Read8(0xFFFBF), 0);
  EXPECT_TRUE(machine.legacy_segments().IsLocked(0xFFFBF));
  EXPECT_FALSE(machine.legacy_segments().IsLocked(0xFFFFF));

  machine.Write16(0xFFFBF, 0x5857);  // straddles: the unlocked byte is written, one record
  EXPECT_EQ(machine.Read16(0xFFFBF), 0x5800);
  EXPECT_EQ(machine.legacy_segments().blocked_writes().total(), 5u);
  machine.legacy_segments().Lock(0xFFFFFFFFFFFFFF00ull, 0x1000);  // wraps: nothing to lock
  EXPECT_FALSE(machine.legacy_segments().IsLocked(0xFFFFF));
}

// The segments' mapping is kept for the next boot's: they read as a fresh machine's, every byte
// zero and unlocked, wherever the last boot wrote (both ends, a write that wraps).
TEST(LegacySegments, NextSegmentsStartZeroedAndUnlocked) {
  const uint8_t* last = nullptr;
  {
    LegacySegments segments;
    segments.Write(0, 4, 0x11223344, 0);
    segments.Write(0x1FFC0, 4, 0x55667788, 0);
    segments.Write(LegacySegments::kSize - 1, 2, 0xAABB, 0);  // its second byte lands at 0
    segments.Lock(0xF0000, 0x100);
    segments.Write(0x10000, 1, 0x99, 0);
    ASSERT_EQ(segments.blocked_writes().total(), 1u);
    last = segments.bytes().data();
  }
  LegacySegments segments;
  EXPECT_EQ(segments.bytes().data(), last) << "the mapping is kept";
  EXPECT_TRUE(std::all_of(segments.bytes().begin(), segments.bytes().end(),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_FALSE(segments.IsLocked(0xF0000));
  EXPECT_EQ(segments.blocked_writes().total(), 0u);
}

TEST(Memory, UnmappedAddressesReadAllOnesAndAreLogged) {
  Machine machine(SmallProfile());
  EXPECT_EQ(machine.Read32(0xB0000000), 0xFFFFFFFFu);
  machine.Write8(0xDFFFF, 1);                  // the D segment is not modelled
  EXPECT_EQ(machine.Read16(0xFFFFF), 0xFF00);  // half in the F segment
  const auto& log = machine.unmapped_accesses().records();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].address, 0xB0000000u);
  EXPECT_TRUE(log[1].write);
  EXPECT_EQ(log[2].width, 2);
  EXPECT_EQ(machine.TimeNs(), 3 * Machine::kMmioCostNs);
  machine.Write8(0xEFFFF, 1);  // the E segment is shadow memory
  EXPECT_EQ(machine.Read8(0xEFFFF), 1);
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
