/*
 * Drives a simulated machine through its I/O ports and checks the values read, the simulated clock
 * and the recorded traces, then reaches a machine through the Arch functions instead. The first
 * group calls methods of a local Machine directly. The Seam tests must first register a machine
 * with Machine::SetCurrent, because the Arch functions take no machine argument. The halt test
 * gets out of ArchDeadLoop by a long jump through the shared gHaltJump buffer.
 */
#include <gtest/gtest.h>

#include <csetjmp>

#include "ec_host.h"
#include "platform/arch.h"

namespace {

using sim::Machine;
using sim_test::SmallProfile;

TEST(PortBus, UnclaimedPortsReadAllOnes) {
  Machine machine(SmallProfile());
  EXPECT_EQ(machine.In8(0x1234), 0xFF);
  EXPECT_EQ(machine.In16(0x1234), 0xFFFF);
  EXPECT_EQ(machine.In32(0x1234), 0xFFFFFFFFu);
  EXPECT_EQ(machine.In8(0x6C), 0xFF);  // the EC pair not chosen
}

TEST(PortBus, EveryAccessCostsOneMicrosecondAndIsTraced) {
  Machine machine(SmallProfile());
  machine.Out8(0x80, 0x55);
  machine.In8(0x80);
  machine.Out32(0xCF8, 0x80000000);
  machine.In16(0x71);
  // Four accesses at 1000 ns each; the width of an access does not change its cost.
  EXPECT_EQ(machine.TimeNs(), 4000u);
  const auto& records = machine.port_trace().records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_TRUE(records[0].write);
  EXPECT_EQ(records[0].value, 0x55u);
  EXPECT_EQ(records[1].port, 0x80);
  EXPECT_EQ(records[1].value, 0x55u);  // port 0x80 reads back the last code
  EXPECT_EQ(records[2].width, 4);
  // A record carries the time before its own microsecond is added, so the third access shows 2000
  // and not 3000.
  EXPECT_EQ(records[2].time_ns, 2000u);
  EXPECT_EQ(records[3].width, 2);
  ASSERT_EQ(machine.post_codes().codes().records().size(), 1u);
  EXPECT_EQ(machine.post_codes().codes().records()[0].value, 0x55);
}

TEST(PortBus, TraceKeepsCountersBeyondItsRecords) {
  Machine machine(SmallProfile());
  for (int i = 0; i < 10000; ++i) machine.In8(0x80);
  machine.Out8(0xB2, 0xE2);
  // The first 4096 reads of 0x80 are recorded, and the write after them still is.
  const auto& records = machine.port_trace().records();
  ASSERT_EQ(records.size(), sim::kDefaultRecordLimit + 1);
  EXPECT_EQ(records.back().port, 0xB2);
  // 10000 - 4096 = 5904 reads lose their record, yet the read counter below still reaches 10000.
  EXPECT_EQ(machine.port_trace().dropped(), 10000u - sim::kDefaultRecordLimit);
  EXPECT_EQ(machine.port_trace().reads(0x80), 10000u);
  EXPECT_EQ(machine.port_trace().writes(0xB2), 1u);
  const auto summary = machine.port_trace().Summary();
  // The summary has one entry per port, not one per access.
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0].port, 0x80);
  EXPECT_EQ(summary[1].port, 0xB2);
}

TEST(PortBus, SoftwareSmiAndIndexDataPair) {
  Machine machine(SmallProfile());
  machine.Advance(5000);
  machine.Out8(0xB2, 0xE2);
  ASSERT_EQ(machine.sw_smis().size(), 1u);
  EXPECT_EQ(machine.sw_smis()[0].value, 0xE2);
  EXPECT_EQ(machine.sw_smis()[0].time_ns, 5000u);

  machine.Out8(0xC00, 0x12);
  machine.Out8(0xC01, 0x07);
  // 0x92 differs from 0x12 only in bit 7. If the index lost that bit, the 0x08 would overwrite the
  // 0x07 that is read back below.
  machine.Out8(0xC00, 0x92);
  machine.Out8(0xC01, 0x08);
  machine.Out8(0xC00, 0x12);
  EXPECT_EQ(machine.In8(0xC01), 0x07);
  EXPECT_EQ(machine.index_registers().Register(0x92), 0x08);
  const auto& writes = machine.index_registers().writes().records();
  // Only the two data writes to 0xC01 are recorded here, not the three index selections.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].index, 0x92);
}

// The seam routes to the current machine; ArchDeadLoop reaches the halt handler.
std::jmp_buf gHaltJump;

TEST(Seam, RoutesToTheCurrentMachine) {
  profile::Profile profile = SmallProfile();
  profile.cmos[0x40] = 0x3C;
  profile.straps = 0x80;
  Machine machine(profile);
  Machine::SetCurrent(&machine);
  ArchIoWrite8(0x70, 0x40);
  EXPECT_EQ(ArchIoRead8(0x71), 0x3C);
  ArchIoWrite32(0xCF8, 0x80000010);
  EXPECT_EQ(ArchIoRead32(0xCF8), 0x80000010u);
  EXPECT_EQ(ArchIoRead16(0x4321), 0xFFFF);
  EXPECT_EQ(ArchMmioRead8(0xFED801B9) & 0x80, 0x80);
  ArchMmioWrite16(0xF0000, 0x1234);
  ArchMmioWrite32(0xF0004, 0x89ABCDEF);
  ArchMmioWrite8(0xF0008, 0x77);
  EXPECT_EQ(ArchMmioRead16(0xF0000), 0x1234);
  EXPECT_EQ(ArchMmioRead32(0xF0004), 0x89ABCDEFu);
  ArchIoWrite16(0xC00, 0x0540);  // 0xC00 gets the index 0x40, 0xC01 the byte 0x05
  EXPECT_EQ(machine.index_registers().Register(0x40), 0x05);
  // Six port calls were made through the seam. The memory-mapped ones are not counted, and the
  // 16-bit write to 0xC00 counts once although it serves two ports.
  EXPECT_EQ(machine.port_trace().total(), 6u);

  machine.SetHaltHandler([](void*) { std::longjmp(gHaltJump, 1); }, nullptr);
  // setjmp returns 0 on the first pass and 1 after the handler's longjmp, which skips the block
  // and continues at the halt count.
  if (setjmp(gHaltJump) == 0) {
    ArchDeadLoop();
    ADD_FAILURE() << "ArchDeadLoop returned";
  }
  EXPECT_EQ(machine.halt_count(), 1u);
  Machine::SetCurrent(nullptr);
}

TEST(Seam, DestroyedMachineIsNoLongerCurrent) {
  {
    Machine machine(SmallProfile());
    Machine::SetCurrent(&machine);
  }
  // The inner scope has ended, so the destructor must have cleared the pointer; otherwise it would
  // dangle.
  EXPECT_EQ(Machine::Current(), nullptr);
}

TEST(SeamDeathTest, DeadLoopWithoutHandlerAborts) {
  // The statement runs in a child process, so the abort and the SetCurrent call leave this process
  // untouched.
  EXPECT_DEATH(
      {
        Machine machine(SmallProfile());
        Machine::SetCurrent(&machine);
        ArchDeadLoop();
      },
      "");
}

}  // namespace
