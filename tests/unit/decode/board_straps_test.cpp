// The host's strap decoding against the driver's own tests on the pins, for every pin level.
#include <gtest/gtest.h>

#include "decode/board_straps.h"
#include "hw/board_straps.h"
#include "machine/machine.h"
#include "profile/profile.h"

namespace {

TEST(StrapDecoding, EqualsTheDriversForEveryPinLevel) {
  sim::Machine machine{profile::Profile{}};
  sim::Machine::SetCurrent(&machine);
  for (unsigned levels = 0; levels < 256; ++levels) {
    SCOPED_TRACE(testing::Message() << "straps 0x" << std::hex << levels);
    // The other bits of each pin's register are set too: only its level may count.
    for (unsigned pin = 0; pin < 8; ++pin) {
      machine.straps().SetRaw(pin, ((levels >> pin) & 1) != 0 ? 0xAC : 0x2C);
    }
    ASSERT_EQ(machine.straps().Levels(), levels);
    const decode::StrapDecoding host = decode::DecodeStraps(static_cast<uint8_t>(levels));
    EXPECT_EQ(host.bit0_clear, IsBoardStrapBit0Clear() != 0);
    EXPECT_EQ(host.bit1_not_bit2, IsBoardStrapBit1NotBit2() != 0);
    EXPECT_EQ(host.bit2_not_bit1, IsBoardStrapBit2NotBit1() != 0);
    EXPECT_EQ(host.bit1_equal_bit2, IsBoardStrapBit1EqualBit2() != 0);
    EXPECT_EQ(host.bit3_set, IsBoardStrapBit3Set() != 0);
    EXPECT_EQ(host.bit4_set, IsBoardStrapBit4Set() != 0);
    EXPECT_EQ(host.board_subsystem_id, GetBoardSubsystemId());
  }
  sim::Machine::SetCurrent(nullptr);
}

}  // namespace
