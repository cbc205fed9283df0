/*
 * Exercises the simulated smart battery through EC registers and compares its answers with the
 * profile the machine was built from. Each test prepares a profile, constructs a Machine from it
 * and talks to that machine through an EcHost. Request carries most of the traffic: it writes a
 * command to register 0xAB, reads that register until it returns zero, and then collects the count
 * at 0x24 and the window that starts at 0x04. Reads of 0xAB also move a delayed answer forward, so
 * the number of polls is part of what is tested. Power-on values and bytes that must stay
 * unchanged are mostly checked directly in the EC RAM.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ec_host.h"

namespace {

using sim::Machine;
using sim_test::EcHost;
using sim_test::SmallProfile;

// The numeric fields all differ, so an answer taken from the wrong field cannot pass by chance.
profile::Profile BatteryProfile() {
  profile::Profile profile = SmallProfile();
  profile::Battery& battery = profile.ec.battery;
  battery.present = true;
  battery.serial_number = 1234;
  battery.manufacture_date = 0x4667;
  battery.specification_info = 0x31;
  battery.manufacturer_name = "ACME";
  battery.device_name = "Cell Pack";
  battery.device_chemistry = "LION";
  battery.design_capacity = 4400;
  battery.design_voltage = 10800;
  return profile;
}

// One SBS request as a driver makes it: write the request register, read it until it clears
// (at most `polls` times), then read the count and the window.
struct Answer {
  // Stays false when the polls run out; count and bytes then hold whatever the registers contained
  // before.
  bool cleared = false;
  uint8_t count = 0;
  // Holds all 32 window bytes whatever the count says, so tests can look behind a short answer.
  std::vector<uint8_t> bytes;
};

Answer Request(EcHost& host, uint8_t request, int polls = 3) {
  Answer answer;
  host.Write(0xAB, request);
  // An answer delayed by d reads needs d + 1 polls, so the default of three covers delays up to 2.
  for (int i = 0; i < polls && !answer.cleared; ++i) answer.cleared = host.ReadOr0(0xAB) == 0;
  answer.count = host.ReadOr0(0x24);
  // The window spans 0x04 to 0x23 and ends right before the count at 0x24.
  for (uint8_t i = 0; i < 32; ++i) answer.bytes.push_back(host.ReadOr0(0x04 + i));
  return answer;
}

// Presence is bit 0 of 0xA4 and bit 6 of 0x69. The other bits come from the profile's RAM and must
// survive: 0xF0 becomes 0xF1 and 0x81 becomes 0xC1.
TEST(SmartBattery, PowerOnSetsPresenceAndDesignValues) {
  profile::Profile profile = BatteryProfile();
  profile.ec.ram[0xA4] = 0xF0;
  profile.ec.ram[0x69] = 0x81;
  Machine machine(profile);
  const sim::EcRam& ram = machine.ec().ram();
  EXPECT_EQ(ram[0xA4], 0xF1);
  EXPECT_EQ(ram[0x69], 0xC1);
  // Words are stored low byte first: 4400 is 0x1130, so 0x70 holds 0x30 and 0x71 holds 0x11.
  EXPECT_EQ(ram[0x70] | ram[0x71] << 8, 4400);
  EXPECT_EQ(ram[0x74] | ram[0x75] << 8, 10800);

  // Starts with every bit set, so that clearing the presence bits is visible as 0xFE and 0xBF.
  profile.ec.ram[0xA4] = 0xFF;
  profile.ec.ram[0x69] = 0xFF;
  profile.ec.battery.present = false;
  Machine empty(profile);
  EXPECT_EQ(empty.ec().ram()[0xA4], 0xFE);
  EXPECT_EQ(empty.ec().ram()[0x69], 0xBF);
  EXPECT_EQ(empty.ec().ram()[0x70], 0);
}

// A word answer always reports two bytes, low byte first: 0x4667 arrives as 0x67, then 0x46.
TEST(SmartBattery, WordRegisters) {
  struct Case {
    uint8_t reg;
    uint16_t value;
  };
  Machine machine(BatteryProfile());
  EcHost host(machine);
  for (const Case c : {Case{0x1A, 0x31}, Case{0x1B, 0x4667}, Case{0x1C, 1234}}) {
    const Answer answer = Request(host, c.reg);
    EXPECT_TRUE(answer.cleared) << int(c.reg);
    EXPECT_EQ(answer.count, 2) << int(c.reg);
    EXPECT_EQ(answer.bytes[0] | answer.bytes[1] << 8, c.value) << int(c.reg);
  }
}

TEST(SmartBattery, BlockRegisters) {
  profile::Profile profile = BatteryProfile();
  profile.ec.battery.device_chemistry = std::string(40, 'Q');  // longer than the window
  Machine machine(profile);
  EcHost host(machine);

  Answer name = Request(host, 0x21);
  EXPECT_EQ(name.count, 9);
  EXPECT_EQ(std::string(name.bytes.begin(), name.bytes.begin() + 9), "Cell Pack");
  EXPECT_EQ(name.bytes[9], 0);

  // A shorter answer after a longer one leaves no stale bytes behind it.
  Answer maker = Request(host, 0x20);
  EXPECT_EQ(maker.count, 4);
  EXPECT_EQ(std::string(maker.bytes.begin(), maker.bytes.begin() + 4), "ACME");
  EXPECT_EQ(maker.bytes[4], 0);

  Answer chemistry = Request(host, 0x22);
  EXPECT_EQ(chemistry.count, 32);
  EXPECT_EQ(std::string(chemistry.bytes.begin(), chemistry.bytes.end()), std::string(32, 'Q'));
  // The 40-character text is cut at 32. One byte more would have landed on 0x24 and replaced the
  // count with a "Q".
  EXPECT_EQ(machine.ec().ram()[0x24], 32);
}

// The override changes the reported count alone. The name still arrives normally, and the marker
// at 0x25 shows that nothing was written beyond the count register.
TEST(SmartBattery, BlockCountOverrideKeepsTheWindowAt32Bytes) {
  profile::Profile profile = BatteryProfile();
  profile.ec.battery.block_count_override = 255;
  profile.ec.ram[0x25] = 0xEE;  // the byte after the count
  Machine machine(profile);
  EcHost host(machine);
  const Answer answer = Request(host, 0x21);
  EXPECT_EQ(answer.count, 255);
  EXPECT_EQ(std::string(answer.bytes.begin(), answer.bytes.begin() + 9), "Cell Pack");
  EXPECT_EQ(machine.ec().ram()[0x25], 0xEE);
}

TEST(SmartBattery, UnansweredRequestsGiveCountZero) {
  profile::Profile absent = BatteryProfile();
  absent.ec.battery.present = false;
  Machine no_battery(absent);
  EcHost host(no_battery);
  EXPECT_EQ(Request(host, 0x1C).count, 0);
  EXPECT_EQ(Request(host, 0x21).count, 0);

  Machine machine(BatteryProfile());
  EcHost second(machine);
  // Puts a nonzero count in place first, so the 0 read later must come from the request and is not
  // a leftover.
  machine.ec().SetRam(0x24, 7);
  // This is 0xA1, the device name register with bit 7 set. The request is accepted and cleared,
  // yet it brings no data, although 0x21 alone would.
  const Answer battery1 = Request(second, 0x80 + 0x21);
  EXPECT_TRUE(battery1.cleared);
  EXPECT_EQ(battery1.count, 0);
  EXPECT_EQ(Request(second, 0x0F).count, 0);  // not a register this battery answers
}

// With delay 2 the first two reads return 0x1C and the third returns 0; with delay 0 the first
// read already clears. The recorded polls count just the reads that found the request pending, so
// they equal the delay and not delay + 1.
TEST(SmartBattery, AnswerDelayCountsReadsOfTheRequestRegister) {
  for (uint32_t delay : {0u, 2u, 3u}) {
    profile::Profile profile = BatteryProfile();
    profile.ec.battery.answer_delay_polls = delay;
    Machine machine(profile);
    EcHost host(machine);
    ASSERT_TRUE(host.Write(0xAB, 0x1C));
    for (uint32_t i = 0; i < delay; ++i) EXPECT_EQ(host.ReadOr0(0xAB), 0x1C) << delay;
    // Looks at the RAM directly, which is not a read of the request register. The low byte of 1234
    // is 0xD2, so a premature answer could not look like 0.
    EXPECT_EQ(machine.ec().ram()[0x04], 0) << "no answer before the delay, " << delay;
    EXPECT_EQ(host.ReadOr0(0xAB), 0) << delay;
    EXPECT_EQ(host.ReadOr0(0x04) | host.ReadOr0(0x05) << 8, 1234) << delay;
    const auto requests = machine.ec().battery().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].completed);
    EXPECT_EQ(requests[0].polls, delay);
  }
}

// Three polls cannot finish a delay of 5, so the request stays pending and the window keeps its
// power-on byte.
TEST(SmartBattery, SlowBatteryLeavesTheWindowAsItWas) {
  profile::Profile profile = BatteryProfile();
  profile.ec.battery.answer_delay_polls = 5;
  profile.ec.ram[0x04] = 0xAA;
  Machine machine(profile);
  EcHost host(machine);
  const Answer answer = Request(host, 0x1C, 3);
  EXPECT_FALSE(answer.cleared);
  EXPECT_EQ(answer.bytes[0], 0xAA);
  EXPECT_TRUE(machine.ec().battery().busy());
}

TEST(SmartBattery, BootOverrideSwapsTheBattery) {
  profile::Profile profile = BatteryProfile();
  profile::BootOverride second_boot;
  second_boot.boot = 2;
  // Copies the whole battery before changing the serial number, since an override replaces the
  // battery as a unit; the assignment must come before the member access below.
  second_boot.battery = profile.ec.battery;
  second_boot.battery->serial_number = 999;
  second_boot.ec_ram[0x43] = 0x12;
  profile.boot_overrides.push_back(second_boot);

  // The second argument is the boot number that selects overrides. Boot 1 matches none and keeps
  // serial 1234, while boot 2 gets 999 and the extra RAM byte.
  Machine first(profile, 1);
  EcHost host1(first);
  const Answer serial1 = Request(host1, 0x1C);
  EXPECT_EQ(serial1.bytes[0] | serial1.bytes[1] << 8, 1234);
  EXPECT_EQ(first.ec().ram()[0x43], 0);

  Machine second(profile, 2);
  EcHost host2(second);
  const Answer serial2 = Request(host2, 0x1C);
  EXPECT_EQ(serial2.bytes[0] | serial2.bytes[1] << 8, 999);
  EXPECT_EQ(second.ec().ram()[0x43], 0x12);
}

}  // namespace
