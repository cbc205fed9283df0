// CMOS bank rule and PCI configuration addressing, seen on the simulated machine's ports.
#include <vector>

#include "hw/cmos.h"
#include "hw/pci.h"
#include "hw/port_io.h"
#include "hw_machine.h"

namespace hwtest {
namespace {

using CmosTest = MachineTest;

struct CmosReadCase {
  uint8_t index;
  uint16_t index_port;
  uint16_t data_port;
};

// Indexes below 0x80 use ports 0x70 and 0x71, the others 0x72 and 0x73; 0x7F and 0x80 test both
// sides of the limit. The bytes differ, so a read of the wrong index is noticed.
TEST_F(CmosTest, ReadChoosesTheBankByIndexAndSendsTheIndexUnchanged) {
  profile_.cmos[0x72] = 0x5A;
  profile_.cmos[0xE9] = 0xA5;
  profile_.cmos[0x80] = 0x3C;
  profile_.cmos[0x7F] = 0xC3;
  const CmosReadCase cases[] = {
      {0x72, 0x70, 0x71}, {0x7F, 0x70, 0x71}, {0x80, 0x72, 0x73}, {0xE9, 0x72, 0x73}};
  for (const CmosReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "index 0x" << std::hex << int{c.index});
    Boot();
    EXPECT_EQ(CmosRead(c.index), profile_.cmos[c.index]);
    // Stops the test here if the count is wrong, because the lines below index both records.
    ASSERT_EQ(trace().records().size(), 2u);
    EXPECT_EQ(trace().records()[0].port, c.index_port);
    EXPECT_TRUE(trace().records()[0].write);
    EXPECT_EQ(trace().records()[0].value, c.index);
    EXPECT_EQ(trace().records()[1].port, c.data_port);
    EXPECT_FALSE(trace().records()[1].write);
  }
}

// Bit 7 is ORed in, so 0x69 and 0xE9 name the same byte, and 0x55 is stored at 0xD5. An index that
// already has the bit is left as it is.
TEST_F(CmosTest, UpperBankAccessSetsBitSevenOfTheIndex) {
  profile_.cmos[0xE9] = 0x77;
  Boot();
  EXPECT_EQ(CmosReadUpper(0x69), 0x77);
  EXPECT_EQ(CmosReadUpper(0xE9), 0x77);
  // Checked before the writes below, which would add their own indexes to the same trace.
  EXPECT_EQ(WrittenValues(0x72), (std::vector<uint32_t>{0xE9, 0xE9}));
  EXPECT_EQ(trace().reads(0x73), 2u);

  CmosWriteUpper(0x55, 0x12);
  CmosWriteUpper(0xD6, 0x34);
  EXPECT_EQ(machine().cmos().Read(0xD5), 0x12);
  EXPECT_EQ(machine().cmos().Read(0xD6), 0x34);
  // The byte with the same low seven bits in the lower bank must not be touched.
  EXPECT_EQ(machine().cmos().Read(0x55), 0x00);
  EXPECT_EQ(trace().writes(0x70), 0u);
}

TEST_F(CmosTest, LowerBankWriteGoesThroughPorts70And71) {
  Boot();
  CmosWrite(0x79, 0xAB);
  EXPECT_EQ(machine().cmos().Read(0x79), 0xAB);
  // The port checks come before the read back, since CmosRead sends the index to port 0x70 again.
  EXPECT_EQ(WrittenValues(0x70), (std::vector<uint32_t>{0x79}));
  EXPECT_EQ(WrittenValues(0x71), (std::vector<uint32_t>{0xAB}));
  EXPECT_EQ(CmosRead(0x79), 0xAB);
}

struct FieldCase {
  uint8_t byte;
  uint8_t mask;
  uint8_t shift;
  uint8_t expected;
};

// The mask is applied to the byte in place, before the shift: 0xFA & 0x06 is 0x02, and shifted
// right by 1 that gives 1.
TEST_F(CmosTest, ReadFieldMasksThenShifts) {
  const FieldCase cases[] = {
      {0xFA, 0xFF, 0, 0xFA}, {0xFA, 0x06, 1, 1},    {0x06, 0x06, 1, 3},
      {0x00, 0x06, 1, 0},    {0xF0, 0xF0, 4, 0x0F},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int{c.byte});
    profile_.cmos[0xE9] = c.byte;
    Boot();
    EXPECT_EQ(CmosReadField(0xE9, c.mask, c.shift), c.expected);
    EXPECT_EQ(WrittenValues(0x72), (std::vector<uint32_t>{0xE9}));
  }
  // A field in the lower bank follows the same port rule as CmosRead: 0x81 & 0x80, shifted right
  // by 7, is 1.
  profile_.cmos[0x72] = 0x81;
  Boot();
  EXPECT_EQ(CmosReadField(0x72, 0x80, 7), 1);
  EXPECT_EQ(WrittenValues(0x70), (std::vector<uint32_t>{0x72}));
}

using PciTest = MachineTest;

TEST_F(PciTest, ConfigReadWritesTheAddressThenReadsTheDataPort) {
  profile::PciDevice device;
  device.device = 0x18;
  device.function = 3;
  device.config[0xDC] = 0x78;
  device.config[0xDD] = 0x56;
  device.config[0xDE] = 0x34;
  device.config[0xDF] = 0x12;
  profile_.pci_devices.push_back(device);
  // The argument holds the bus from bit 24, the device from bit 16, the function from bit 8 and
  // the register below. Device 0x18 moves to 0xC000 and function 3 to 0x300, giving 0x8000C3DC.
  // The low two register bits are dropped, so all three addresses read the same dword.
  for (uint32_t address : {0x001803DCu, 0x001803DEu, 0x001803DFu}) {
    SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << address);
    Boot();
    EXPECT_EQ(PciConfigRead32(address), 0x12345678u);
    ASSERT_EQ(trace().records().size(), 2u);
    const sim::PortAccess& out = trace().records()[0];
    EXPECT_TRUE(out.write);
    EXPECT_EQ(out.port, 0xCF8);
    EXPECT_EQ(out.width, 4);
    EXPECT_EQ(out.value, 0x8000C3DCu);
    const sim::PortAccess& in = trace().records()[1];
    EXPECT_FALSE(in.write);
    EXPECT_EQ(in.port, 0xCFC);
    EXPECT_EQ(in.width, 4);
  }
}

// In the third case bus 1, device 0x1F, function 7 and register 0xFF become 0x10000, 0xF800, 0x700
// and 0xFC; with the enable bit 31 that is 0x8001FFFC.
TEST_F(PciTest, AddressFieldsLandInTheirPlaces) {
  struct Case {
    uint32_t argument;
    uint32_t config_address;
  } const cases[] = {
      {0x00000000, 0x80000000},
      {0x02000010, 0x80020010},
      {0x011F07FF, 0x8001FFFC},
      {0x00140000, 0x8000A000},
  };
  // One boot serves all cases, so the trace collects their addresses in order.
  Boot();
  for (const Case& c : cases) PciConfigRead32(c.argument);
  std::vector<uint32_t> expected;
  for (const Case& c : cases) expected.push_back(c.config_address);
  EXPECT_EQ(WrittenValues(0xCF8), expected);
}

// No device answers at this address, and all ones is how a caller recognises that.
TEST_F(PciTest, AbsentFunctionReadsAllOnes) {
  Boot();
  EXPECT_EQ(PciConfigRead32(0x00050000), 0xFFFFFFFFu);
}

using PortTest = MachineTest;

TEST_F(PortTest, SingleAccessesReachThePortsAsGiven) {
  Boot();
  // The write returns the value written. On port 0xB2 it also raises a software SMI, which the
  // machine records.
  EXPECT_EQ(IoWrite8(0xB2, 0xE2), 0xE2);
  IoWrite8(0xC00, 0x10);
  IoWrite8(0xC01, 0x99);
  ASSERT_EQ(machine().sw_smis().size(), 1u);
  EXPECT_EQ(machine().sw_smis()[0].value, 0xE2);
  EXPECT_EQ(machine().index_registers().Register(0x10), 0x99);
  // The index 0x10 written to 0xC00 stays selected, so reading the data port returns the byte just
  // stored.
  EXPECT_EQ(IoRead8(0xC01), 0x99);
  IoWrite32(0xCF8, 0x80000000);
  EXPECT_EQ(IoRead32(0xCF8), 0x80000000u);
  // Four writes and two reads, with no extra access by the helpers.
  EXPECT_EQ(trace().records().size(), 6u);
}

}  // namespace
}  // namespace hwtest
