// Board straps: collecting bit 7 of the eight pin registers, the tests on the value, and the
// subsystem ID derived from it.
#include <utility>

#include "hw/board_straps.h"
#include "hw_machine.h"

namespace hwtest {
namespace {

using BoardStrapsTest = MachineTest;

// Expected answers for one strap value. The two "not" flags are one-sided: bit1_not_bit2 wants bit
// 1 set and bit 2 clear, so 0x03 satisfies it and 0x04 does not.
struct StrapAnswers {
  uint8_t straps;
  bool bit0_clear, bit3_set, bit4_set, bit1_equal_bit2, bit1_not_bit2, bit2_not_bit1;
  uint32_t subsystem_id;
};

// "Equal" holds for both bits clear and for both set, which is why 0x00 and 0x06 give the same
// answers here.
TEST_F(BoardStrapsTest, TestsAndSubsystemIdFollowTheStraps) {
  const StrapAnswers cases[] = {
      {0x00, true, false, false, true, false, false, 0x22607E51},
      {0x03, false, false, false, false, true, false, 0x22637E51},
      {0x06, true, false, false, true, false, false, 0x22607E51},
      {0x18, true, true, true, true, false, false, 0x22A97E51},
      {0xE0, true, false, false, true, false, false, 0x22607E51},
      {0xFF, false, true, true, true, false, false, 0x22A97E51},
      {0x04, true, false, false, false, false, true, 0x22647E51},
  };
  for (const StrapAnswers& c : cases) {
    SCOPED_TRACE(testing::Message() << "straps 0x" << std::hex << int{c.straps});
    profile_.straps = c.straps;
    Boot();
    EXPECT_EQ(ReadBoardStraps(), c.straps);
    EXPECT_EQ(IsBoardStrapBit0Clear(), c.bit0_clear);
    EXPECT_EQ(IsBoardStrapBit3Set(), c.bit3_set);
    EXPECT_EQ(IsBoardStrapBit4Set(), c.bit4_set);
    EXPECT_EQ(IsBoardStrapBit1EqualBit2(), c.bit1_equal_bit2);
    EXPECT_EQ(IsBoardStrapBit1NotBit2(), c.bit1_not_bit2);
    EXPECT_EQ(IsBoardStrapBit2NotBit1(), c.bit2_not_bit1);
    EXPECT_EQ(GetBoardSubsystemId(), c.subsystem_id);
  }
}

// Bit 4 selects the fixed ID 0x22A97E51 whatever the other bits are. Otherwise bit 0 adds 1 to the
// digit after 0x226, and bits 1 and 2 add 2 or 4 only when they differ: 0x05 gives 5, but 0x07
// gives 1. Bits 3 and 5 to 7 play no part.
TEST_F(BoardStrapsTest, SubsystemIdTable) {
  const std::pair<uint8_t, uint32_t> cases[] = {
      {0x10, 0x22A97E51}, {0x17, 0x22A97E51}, {0x02, 0x22627E51}, {0x03, 0x22637E51},
      {0x04, 0x22647E51}, {0x05, 0x22657E51}, {0x00, 0x22607E51}, {0x01, 0x22617E51},
      {0x06, 0x22607E51}, {0x07, 0x22617E51}, {0x0B, 0x22637E51}, {0xE5, 0x22657E51},
  };
  for (const auto& [straps, id] : cases) {
    SCOPED_TRACE(testing::Message() << "straps 0x" << std::hex << int{straps});
    profile_.straps = straps;
    Boot();
    EXPECT_EQ(GetBoardSubsystemId(), id);
  }
}

TEST_F(BoardStrapsTest, OnlyBitSevenOfEachRegisterCounts) {
  Boot();
  // 0x7F sets every bit except the one that counts, and 0x80 below sets that one alone.
  for (unsigned i = 0; i < 8; ++i) machine().straps().SetRaw(i, 0x7F);
  EXPECT_EQ(ReadBoardStraps(), 0x00);
  for (unsigned i = 0; i < 8; ++i) machine().straps().SetRaw(i, 0x80);
  EXPECT_EQ(ReadBoardStraps(), 0xFF);
  // Register i supplies bit i of the result: 1 + 8 + 64 is 0x49.
  for (unsigned i = 0; i < 8; ++i) machine().straps().SetRaw(i, (i % 3 == 0) ? 0xFF : 0x7F);
  EXPECT_EQ(ReadBoardStraps(), 0x49);  // pins 0, 3 and 6
}

// No strap value is cached between calls, so a pin changed after Boot() shows in the very next
// call.
TEST_F(BoardStrapsTest, EveryTestReadsThePinsAgain) {
  Boot();
  EXPECT_TRUE(IsBoardStrapBit0Clear());
  machine().straps().SetRaw(0, 0x80);
  EXPECT_FALSE(IsBoardStrapBit0Clear());
  EXPECT_EQ(GetBoardSubsystemId(), 0x22617E51u);
  machine().straps().SetRaw(4, 0x80);
  EXPECT_TRUE(IsBoardStrapBit4Set());
  // Pin 0 is still set, but pin 4 takes precedence and the ID no longer depends on it.
  EXPECT_EQ(GetBoardSubsystemId(), 0x22A97E51u);
}

}  // namespace
}  // namespace hwtest
