#include <gtest/gtest.h>

#include "ec_host.h"

namespace {

using sim::Machine;
using sim_test::SmallProfile;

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
