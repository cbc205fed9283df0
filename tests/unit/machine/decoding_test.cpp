#include <gtest/gtest.h>

#include "ec_host.h"

namespace {

using sim::Machine;
using sim_test::SmallProfile;

// Where two devices' ports overlap, who answers. Each machine has its EC at 0x66/0x62 (idle: its
// status and data read 0) unless there is none, a 32-bit PM timer at `timer` whose counter bytes
// are all non-zero at this time, the PCI address 0x80001234 and a doubleword written at 0x70.
struct Overlap {
  const char* name;
  uint16_t timer;
  bool ec;
  uint16_t port;
  unsigned width;
  enum Answer { kAllOnes, kIdleEc, kTimer, kPciAddress, kCmosIndex } answer;
  unsigned lane = 0;  // kTimer: the counter byte that `port` reads
};

const Overlap kOverlaps[] = {
    {"the EC's status before the timer's bytes", 0x66, true, 0x66, 1, Overlap::kIdleEc},
    {"the EC's data before the timer's bytes", 0x60, true, 0x62, 1, Overlap::kIdleEc},
    {"the timer's doubleword before the EC", 0x66, true, 0x66, 4, Overlap::kTimer, 0},
    {"no EC: the timer's bytes take its command port", 0x66, false, 0x66, 1, Overlap::kTimer, 0},
    {"no EC: its command port reads all ones", 0x808, false, 0x66, 1, Overlap::kAllOnes},
    {"no EC: its data port reads all ones", 0x808, false, 0x62, 1, Overlap::kAllOnes},
    {"the timer's bytes before CMOS for reads", 0x70, true, 0x71, 1, Overlap::kTimer, 1},
    {"CMOS where the timer is not", 0x808, true, 0x70, 1, Overlap::kCmosIndex},
    {"the timer's bytes wrap at 0xFFFF", 0xFFFE, true, 0x0001, 1, Overlap::kTimer, 3},
    {"a word across the wrap", 0xFFFE, true, 0xFFFF, 2, Overlap::kTimer, 1},
    {"past the wrapped block", 0xFFFE, true, 0x0002, 1, Overlap::kAllOnes},
    {"the doubleword of a wrapping timer", 0xFFFE, true, 0xFFFE, 4, Overlap::kTimer, 0},
    {"the PCI address before the timer's doubleword", 0xCF8, true, 0xCF8, 4, Overlap::kPciAddress},
    {"the timer's bytes over the PCI address port", 0xCF8, true, 0xCF8, 2, Overlap::kTimer, 0},
    {"bytes of the PCI address port read all ones", 0x808, true, 0xCF9, 1, Overlap::kAllOnes},
    {"no timer", 0, true, 0x808, 4, Overlap::kAllOnes},
};

TEST(Decoding, OverlappingPortsGoToTheFirstClaim) {
  for (const Overlap& c : kOverlaps) {
    SCOPED_TRACE(c.name);
    profile::Profile profile = SmallProfile();
    profile.pm_timer = {c.timer, 32};
    profile.ec.present = c.ec;
    Machine machine(profile);
    machine.Advance(5 * sim::kNsPerSecond);  // 17,897,725 ticks: 0x01111AFD
    machine.Out32(0xCF8, 0x80001234);
    machine.Out32(0x70, 0x5A804225);  // CMOS index 0x25 <- 0x42, upper index 0x80 <- 0x5A
    // Writes go past the timer's read-only bytes to CMOS, wherever the timer is.
    EXPECT_EQ(machine.cmos().lower_index(), 0x25);
    EXPECT_EQ(machine.CmosBytes()[0x25], 0x42);
    EXPECT_EQ(machine.CmosBytes()[0x80], 0x5A);

    const uint64_t all_ones = (uint64_t{1} << (8 * c.width)) - 1;
    uint64_t expected = all_ones;
    if (c.answer == Overlap::kIdleEc) expected = 0;
    if (c.answer == Overlap::kPciAddress) expected = 0x80001234;
    if (c.answer == Overlap::kCmosIndex) expected = 0x25;
    if (c.answer == Overlap::kTimer) {
      const uint32_t counter = machine.pm_timer().ReadingAt(machine.TimeNs());
      for (unsigned lane = 0; lane < 4; ++lane) ASSERT_NE((counter >> (8 * lane)) & 0xFF, 0u);
      expected = (counter >> (8 * c.lane)) & all_ones;
    }
    const uint32_t value = c.width == 1   ? machine.In8(c.port)
                           : c.width == 2 ? machine.In16(c.port)
                                          : machine.In32(c.port);
    EXPECT_EQ(value, expected);
  }
}

TEST(Decoding, AnUndecodedUpperCmosBankReadsAllOnesAndDropsWrites) {
  profile::Profile profile = SmallProfile();
  profile.cmos[0xE9] = 0x02;  // would select the first EC port pair
  profile.cmos[0x30] = 0x42;
  profile.decoding.cmos_upper_bank = false;
  Machine machine(profile);
  machine.Out8(0x72, 0xC0);
  machine.Out8(0x73, 0x12);
  EXPECT_EQ(machine.In8(0x72), 0xFF);
  EXPECT_EQ(machine.In8(0x73), 0xFF);
  machine.Out8(0x72, 0x30);  // not even the lower bank through the upper pair
  EXPECT_EQ(machine.In8(0x73), 0xFF);
  EXPECT_EQ(machine.CmosBytes()[0xC0], 0xFF);
  EXPECT_EQ(machine.CmosBytes()[0xE9], 0xFF);
  EXPECT_EQ(machine.ec_command_port(), 0x6C);  // 0xFF names the second pair
  machine.Out8(0x70, 0x30);
  EXPECT_EQ(machine.In8(0x71), 0x42);  // the lower bank is as before
}

TEST(Decoding, TheConfigurationWindowCanBeUnassignedMemory) {
  profile::PciDevice host_bridge;
  host_bridge.config[0] = 0x86;
  host_bridge.config[1] = 0x80;
  struct Case {
    bool window;
    uint8_t unassigned;
    uint32_t window_read, elsewhere_read;
  } cases[] = {
      {true, 0xFF, 0x8086, 0xFFFFFFFF},  // the defaults: every profile as it was
      {false, 0x00, 0, 0},
      {false, 0xFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    profile::Profile profile = SmallProfile();
    profile.pci_devices = {host_bridge};
    profile.decoding.pci_window = c.window;
    profile.decoding.unassigned_memory = c.unassigned;
    Machine machine(profile);
    EXPECT_EQ(machine.Read32(0xE0000000), c.window_read) << c.window;
    EXPECT_EQ(machine.Read32(0xD0000000), c.elsewhere_read) << c.window;
    EXPECT_EQ(machine.pci().Read32(0, 0, 0, 0), 0x8086u);  // the function is still there
  }
}

}  // namespace
