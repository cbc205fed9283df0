// The clock transfer into the EC and the BCD conversion of the clock registers.
#include <utility>
#include <vector>

#include "hw/bcd.h"
#include "hw/rtc_sync.h"
#include "hw_machine.h"

namespace hwtest {
namespace {

TEST(BcdToBinaryTest, ConvertsBothNibbles) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x59, 59},
      {0x23, 23},
      {0x00, 0},
      {0x99, 99},
      {0x07, 7},
      {0x10, 10},
      // Not BCD: the nibbles are taken as they are, the result kept in 8 bits.
      {0x1A, 20},
      {0xFF, 165},
  };
  for (const auto& [bcd, binary] : cases) {
    EXPECT_EQ(BcdToBinary(bcd), binary) << "0x" << std::hex << int{bcd};
  }
}

using RtcSyncTest = MachineTest;

struct EcWrite {
  uint8_t offset;
  uint8_t value;
  bool operator==(const EcWrite&) const = default;
};

TEST_F(RtcSyncTest, SendsHoursAndMinutesThenDayOfWeekAndSeconds) {
  profile_.rtc.hours = 23;
  profile_.rtc.minutes = 59;
  profile_.rtc.seconds = 7;
  profile_.rtc.day_of_week = 5;
  Boot();
  const uint64_t before = machine().TimeNs();
  EXPECT_EQ(SyncRtcTimeToEc(), EFI_SUCCESS);

  std::vector<EcWrite> writes;
  for (const sim::EcTransaction& t : machine().ec().Transactions()) {
    ASSERT_EQ(t.kind, sim::EcTransactionKind::kWrite);
    ASSERT_TRUE(t.completed);
    writes.push_back({t.offset, t.value});
  }
  const std::vector<EcWrite> expected = {{0xD5, 59}, {0xD4, 23}, {0xDA, 0x1C},
                                         {0xD5, 5},  {0xD4, 7},  {0xDA, 0x1D}};
  EXPECT_EQ(writes, expected);
  // Three delays of 1 ms surround the two transfers.
  EXPECT_GE(machine().TimeNs() - before, 3'000'000u);
  // The clock registers are read through the lower pair, in the transfer order.
  EXPECT_EQ(WrittenValues(0x70), (std::vector<uint32_t>{0x02, 0x04, 0x06, 0x00}));
}

TEST_F(RtcSyncTest, GoesOnWhenTheEcDoesNotAnswer) {
  profile_.ec.faults.input_stuck_full = true;
  Boot();
  EXPECT_EQ(SyncRtcTimeToEc(), EFI_SUCCESS);
  // All four clock registers are still read, and every one of the six writes is tried five
  // times, each attempt ending at its first input-buffer wait.
  EXPECT_EQ(trace().writes(0x70), 4u);
  EXPECT_EQ(trace().reads(0x6C), 6u * 5u * 65536u);
  EXPECT_EQ(machine().ec().ram()[0xDA], 0);
}

}  // namespace
}  // namespace hwtest
