#include <gtest/gtest.h>

#include "ec_host.h"

namespace {

using sim::Machine;
using sim_test::SmallProfile;

uint8_t ReadLower(Machine& m, uint8_t index) {
  m.Out8(0x70, index);
  return m.In8(0x71);
}

uint8_t ReadUpper(Machine& m, uint8_t index) {
  m.Out8(0x72, index);
  return m.In8(0x73);
}

TEST(Cmos, BanksReachTheirHalves) {
  profile::Profile profile = SmallProfile();
  for (int i = 0x0E; i < 256; ++i) profile.cmos[i] = static_cast<uint8_t>(i ^ 0x5A);
  Machine machine(profile);
  // The lower pair ignores bit 7 of the index (it is the NMI mask).
  EXPECT_EQ(ReadLower(machine, 0x72), 0x72 ^ 0x5A);
  EXPECT_EQ(ReadLower(machine, 0xF2), 0x72 ^ 0x5A);
  EXPECT_EQ(machine.In8(0x70), 0xF2);
  // The upper pair takes the whole index byte.
  EXPECT_EQ(ReadUpper(machine, 0xE9), 0xE9 ^ 0x5A);
  EXPECT_EQ(ReadUpper(machine, 0x72), 0x72 ^ 0x5A);

  machine.Out8(0x72, 0xD5);
  machine.Out8(0x73, 0x81);
  machine.Out8(0x70, 0xD5);  // reaches 0x55, not the upper byte
  machine.Out8(0x71, 0x42);
  EXPECT_EQ(machine.CmosBytes()[0xD5], 0x81);
  EXPECT_EQ(machine.CmosBytes()[0x55], 0x42);
}

TEST(Cmos, ClockRegistersReadBcdFromTheProfile) {
  profile::Profile profile = SmallProfile();
  profile.rtc = {59, 7, 23, 4, 31, 12, 2026};
  profile.cmos[0x00] = 0x11;  // clock slots of the RAM image do not matter
  Machine machine(profile);
  struct Case {
    uint8_t index, expected;
  };
  for (const Case c :
       {Case{0x00, 0x59}, Case{0x02, 0x07}, Case{0x04, 0x23}, Case{0x06, 0x04}, Case{0x07, 0x31},
        Case{0x08, 0x12}, Case{0x09, 0x26}, Case{0x32, 0x20}, Case{0x0B, 0x02}, Case{0x0D, 0x80}}) {
    EXPECT_EQ(ReadLower(machine, c.index), c.expected) << int(c.index);
  }
  EXPECT_EQ(ReadUpper(machine, 0x04), 0x23);      // the upper pair reaches them too
  EXPECT_EQ(ReadLower(machine, 0x0A) & 0x80, 0);  // no update in progress
}

TEST(Cmos, ClockRunsWithSimulatedTimeAcrossTheYear) {
  profile::Profile profile = SmallProfile();
  profile.rtc = {58, 59, 23, 7, 31, 12, 2099};
  Machine machine(profile);
  machine.Advance(2 * sim::kNsPerSecond);
  const sim::CalendarTime now = machine.cmos().Now();
  EXPECT_EQ(now.seconds, 0);
  EXPECT_EQ(now.minutes, 0);
  EXPECT_EQ(now.hours, 0);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.year, 2100);
  EXPECT_EQ(now.day_of_week, 1);
  EXPECT_EQ(ReadLower(machine, 0x32), 0x21);
  EXPECT_EQ(ReadLower(machine, 0x09), 0x00);
  machine.Advance(28ull * 86400 * sim::kNsPerSecond);  // 2100 is not a leap year
  EXPECT_EQ(ReadLower(machine, 0x08), 0x01);
  EXPECT_EQ(ReadLower(machine, 0x07), 0x29);
  EXPECT_EQ(ReadLower(machine, 0x06), 0x01);
}

TEST(Cmos, WritesSetTheClockAndHonourStatusB) {
  Machine machine(SmallProfile());
  machine.Out8(0x70, 0x04);
  machine.Out8(0x71, 0x17);  // 17 h, BCD
  EXPECT_EQ(machine.cmos().Now().hours, 17);
  machine.Out8(0x70, 0x0B);
  machine.Out8(0x71, 0x04);                   // binary, 12-hour
  EXPECT_EQ(ReadLower(machine, 0x04), 0x85);  // 5 PM
  EXPECT_EQ(ReadLower(machine, 0x09), 26);
  machine.Out8(0x70, 0x0D);
  machine.Out8(0x71, 0x00);  // read-only
  EXPECT_EQ(ReadLower(machine, 0x0D), 0x80);
}

TEST(Cmos, StateCarriesOverBetweenBoots) {
  profile::Profile profile = SmallProfile();
  Machine first(profile);
  first.Out8(0x72, 0xC0);
  first.Out8(0x73, 0x0F);
  first.Out8(0x70, 0x0B);
  first.Out8(0x71, 0x06);
  const std::vector<uint8_t> state = first.CmosBytes();
  ASSERT_EQ(state.size(), 256u);

  profile.rtc.hours = 9;
  Machine second(profile);
  second.LoadCmos(state);
  EXPECT_EQ(second.CmosBytes()[0xC0], 0x0F);
  EXPECT_EQ(ReadLower(second, 0x0B), 0x06);
  EXPECT_EQ(ReadLower(second, 0x04), 9);  // the clock is the new boot's, binary now

  second.LoadCmos(std::vector<uint8_t>(3, 0x77));  // short images change only what they hold
  EXPECT_EQ(second.CmosBytes()[0x01], 0x77);       // alarm seconds: plain RAM
  EXPECT_EQ(ReadLower(second, 0x00), 0);           // the clock is not loaded
  EXPECT_EQ(second.CmosBytes()[0xC0], 0x0F);
}

}  // namespace
