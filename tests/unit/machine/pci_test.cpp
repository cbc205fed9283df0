/*
 * Checks that PCI configuration space can be reached in two ways, through the 0xCF8/0xCFC port
 * pair and through the memory window at 0xE0000000, and that both act on the same registers. The
 * tests share a profile with one fully patterned function and one at the highest bus, device and
 * function numbers. Functions not in the profile must read all ones and ignore writes.
 */
#include <gtest/gtest.h>

#include "ec_host.h"

namespace {

using sim::Machine;
using sim_test::SmallProfile;

profile::Profile PciProfile() {
  profile::Profile profile = SmallProfile();
  profile::PciDevice device;
  device.bus = 0;
  device.device = 0x18;
  device.function = 3;
  // Neighbouring bytes differ, so a wrong byte lane shows up. The pattern repeats every 256 bytes,
  // though: register 0x100 holds the same 0x01 as register 0.
  for (int i = 0; i < 4096; ++i) device.config[i] = static_cast<uint8_t>(i * 7 + 1);
  profile.pci_devices.push_back(device);
  profile::PciDevice far;
  far.bus = 0xFF;
  far.device = 0x1F;
  far.function = 7;
  far.config = {0x22, 0x10, 0x33, 0x44};  // short: the rest reads 0
  profile.pci_devices.push_back(far);
  return profile;
}

// Little-endian, and reg + 3 must be inside the config. The top byte is cast before its shift
// because 0x80 or more would not fit a signed int.
uint32_t Dword(const profile::Bytes& config, size_t reg) {
  return config[reg] | config[reg + 1] << 8 | config[reg + 2] << 16 |
         static_cast<uint32_t>(config[reg + 3]) << 24;
}

TEST(PciConfig, LegacyMechanism) {
  const profile::Profile profile = PciProfile();
  const profile::Bytes& config = profile.pci_devices[0].config;
  Machine machine(profile);
  // Bit 31 enables, 0x18 << 11 is the device, 3 << 8 the function and 0xDC the register. The
  // pattern gives 0x1A130C05 there.
  machine.Out32(0xCF8, 0x8000C3DC);
  EXPECT_EQ(machine.In32(0xCF8), 0x8000C3DCu);
  EXPECT_EQ(machine.In32(0xCFC), Dword(config, 0xDC));
  EXPECT_EQ(machine.In16(0xCFE), config[0xDE] | config[0xDF] << 8);
  EXPECT_EQ(machine.In8(0xCFD), config[0xDD]);

  machine.Out32(0xCF8, 0x8000C3DE);  // the low two bits do not address anything
  EXPECT_EQ(machine.In32(0xCF8), 0x8000C3DCu);
  EXPECT_EQ(machine.In32(0xCFC), Dword(config, 0xDC));

  machine.Out32(0xCF8, 0x0000C3DC);  // not enabled
  EXPECT_EQ(machine.In32(0xCFC), 0xFFFFFFFFu);
  machine.Out32(0xCF8, 0x8000C2DC);  // function 2: absent
  EXPECT_EQ(machine.In32(0xCFC), 0xFFFFFFFFu);
  machine.Out32(0xCF8, 0x80FFFF00);
  EXPECT_EQ(machine.In32(0xCFC), 0x44331022u);

  // Byte accesses to 0xCF8 are not the address register.
  machine.Out8(0xCF8, 0x00);
  EXPECT_EQ(machine.In32(0xCF8), 0x80FFFF00u);
}

TEST(PciConfig, WritesThroughOneMechanismShowInTheOther) {
  Machine machine(PciProfile());
  machine.Out32(0xCF8, 0x8000C340);
  machine.Out32(0xCFC, 0xCAFEF00D);
  machine.Out8(0xCFD, 0x11);
  // Bus, device and function sit at bits 20, 15 and 12, which makes this 0xE00C3000.
  const uint64_t window = 0xE0000000 + (0x18 << 15) + (3 << 12);
  EXPECT_EQ(machine.Read32(window + 0x40), 0xCAFE110Du);
  // The port address has only 8 bits for the register, so it cannot name 0x100.
  machine.Write16(window + 0x100, 0xBEEF);  // extended space: the window only
  EXPECT_EQ(machine.pci().Read32(0, 0x18, 3, 0x100) & 0xFFFF, 0xBEEFu);

  machine.Out32(0xCF8, 0x8000C240);  // absent function: writes go nowhere
  machine.Out32(0xCFC, 0x12345678);
  EXPECT_EQ(machine.Read32(0xE0000000 + (0x18 << 15) + (2 << 12) + 0x40), 0xFFFFFFFFu);
}

TEST(PciConfig, WindowAddressesBusDeviceFunction) {
  const profile::Profile profile = PciProfile();
  Machine machine(profile);
  EXPECT_EQ(machine.Read32(0xE0000000 + (0x18 << 15) + (3 << 12) + 0xDC),
            Dword(profile.pci_devices[0].config, 0xDC));
  // This is 0xEFFFF000, the last 4 KiB of the 256 MiB window.
  EXPECT_EQ(machine.Read32(0xE0000000 + (0xFFull << 20) + (0x1F << 15) + (7 << 12)), 0x44331022u);
  EXPECT_EQ(machine.Read16(0xE0000000), 0xFFFF);  // 00:00.0 is not in this profile
  // The window claims the address even where no function exists, so the all-ones read above is not
  // logged as unmapped.
  EXPECT_TRUE(machine.unmapped_accesses().records().empty());
}

}  // namespace
