/*
 * Checks the simulated embedded controller through its I/O ports: which port pair it answers on,
 * how the status bits move while a driver polls, what a transaction leaves in the log, and how
 * injected faults look to the host. A test builds a Machine from a profile, then drives the ports
 * directly or through EcHost. Delays are counted in status reads, not in time, so an extra read of
 * the command port can shift the values expected after it. Results are checked from both sides:
 * what the driver gets back, and the EC's own RAM and log.
 */
#include <gtest/gtest.h>

#include "ec_host.h"

namespace {

using sim::EcTransactionKind;
using sim::Machine;
using sim_test::EcHost;
using sim_test::SmallProfile;

TEST(EmbeddedControllerPorts, PairFollowsCmosByteE9) {
  struct Case {
    uint8_t e9;
    uint16_t command, data;
  };
  // The first pair needs bit 1 set and bit 2 clear: 0x02 and 0xFA both have that, so the high bits
  // do not matter. 0x06 has both bits set and gets the second pair, as do 0x00 and 0x04.
  for (const Case c : {Case{0x02, 0x66, 0x62}, Case{0xFA, 0x66, 0x62}, Case{0x00, 0x6C, 0x68},
                       Case{0x04, 0x6C, 0x68}, Case{0x06, 0x6C, 0x68}}) {
    profile::Profile profile = SmallProfile();
    profile.cmos[0xE9] = c.e9;
    profile.ec.ram[0x10] = 0x5A;
    Machine machine(profile);
    EXPECT_EQ(machine.ec_command_port(), c.command) << int(c.e9);
    EXPECT_EQ(machine.ec_data_port(), c.data) << int(c.e9);
    EcHost host(machine, 100);
    EXPECT_EQ(host.ReadOr0(0x10), 0x5A) << int(c.e9);
    // The other pair is not decoded.
    const uint16_t other_command = c.command == 0x66 ? 0x6C : 0x66;
    EXPECT_EQ(machine.In8(other_command), 0xFF);
  }
}

TEST(EmbeddedControllerPorts, LoadedCmosChoosesThePairAgain) {
  Machine machine(SmallProfile());
  std::vector<uint8_t> cmos = machine.CmosBytes();
  cmos[0xE9] = 0x00;
  machine.LoadCmos(cmos);
  EXPECT_EQ(machine.ec_command_port(), 0x6C);
  EXPECT_EQ(machine.ec_data_port(), 0x68);
  EXPECT_EQ(machine.In8(0x66), 0xFF);  // the ports follow the pair
  // The host is made after LoadCmos because it copies the port numbers when constructed.
  EcHost host(machine, 100);
  uint8_t value = 0;
  EXPECT_TRUE(host.Read(0x10, &value));
}

TEST(EmbeddedControllerPorts, AbsentControllerReadsAllOnes) {
  profile::Profile profile = SmallProfile();
  profile.ec.present = false;
  Machine machine(profile);
  EXPECT_EQ(machine.In8(0x66), 0xFF);
  EXPECT_EQ(machine.In8(0x62), 0xFF);
  EcHost host(machine, 1000);
  uint8_t value = 0x33;
  // The status reads 0xFF, so IBF never looks clear and all five attempts give up before writing a
  // command. That is why the log stays empty and the value keeps its 0x33.
  EXPECT_FALSE(host.Read(0x10, &value));
  EXPECT_EQ(value, 0x33);
  EXPECT_TRUE(machine.ec().Transactions().empty());
}

// The handshake bits as a driver polling the status register sees them, for several delays.
TEST(EmbeddedControllerHandshake, BitsFollowTheDelay) {
  for (uint32_t delay : {0u, 1u, 5u}) {
    profile::Profile profile = SmallProfile();
    profile.ec.answer_delay_polls = delay;
    profile.ec.ram[0x42] = 0x99;
    Machine machine(profile);
    EXPECT_EQ(machine.In8(0x66) & 0x03, 0) << delay;

    // With a delay of 5 the command shows 0x0A five times and then 0x08. The offset shows 0x02
    // five times, 0x00 five times and then 0x01, so the answer is there on the 11th poll after the
    // offset. With a delay of 0 each first poll already shows the final state.
    machine.Out8(0x66, 0x80);
    for (uint32_t i = 0; i < delay; ++i) EXPECT_EQ(machine.In8(0x66), 0x0A) << delay;  // IBF, CMD
    EXPECT_EQ(machine.In8(0x66), 0x08) << delay;  // taken; CMD stays until a data write

    machine.Out8(0x62, 0x42);
    for (uint32_t i = 0; i < delay; ++i) EXPECT_EQ(machine.In8(0x66), 0x02) << delay;
    // The read that shows the offset taken is the first poll of the answer's delay.
    for (uint32_t i = 0; i < delay; ++i) EXPECT_EQ(machine.In8(0x66), 0x00) << delay;
    EXPECT_EQ(machine.In8(0x66), 0x01) << delay;
    EXPECT_EQ(machine.In8(0x62), 0x99) << delay;
    EXPECT_EQ(machine.In8(0x66), 0x00) << delay;  // reading the data port cleared OBF
  }
}

TEST(EmbeddedControllerHandshake, ReadAndWriteTransactionsAreLogged) {
  profile::Profile profile = SmallProfile();
  profile.ec.answer_delay_polls = 3;
  profile.ec.ram[0xFA] = 'V';
  Machine machine(profile);
  EcHost host(machine);
  uint8_t value = 0;
  ASSERT_TRUE(host.Read(0xFA, &value));
  EXPECT_EQ(value, 'V');
  ASSERT_TRUE(host.Write(0x44, 0x04));
  EXPECT_EQ(machine.ec().ram()[0x44], 0x04);
  EXPECT_EQ(host.ReadOr0(0x44), 0x04);

  const auto log = machine.ec().Transactions();
  // The ReadOr0 that checks the write is a transaction of its own, hence three entries.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, EcTransactionKind::kRead);
  EXPECT_EQ(log[0].offset, 0xFA);
  EXPECT_EQ(log[0].value, 'V');
  EXPECT_TRUE(log[0].completed);
  EXPECT_EQ(log[0].attempt, 1u);
  // Command: 4 polls (the waits after it); offset: 4 more; answer: 4 (3 + the one with OBF).
  EXPECT_EQ(log[0].status_polls, 12u);
  EXPECT_EQ(log[1].kind, EcTransactionKind::kWrite);
  EXPECT_EQ(log[1].offset, 0x44);
  EXPECT_EQ(log[1].value, 0x04);
  EXPECT_TRUE(log[1].completed);
}

TEST(EmbeddedControllerHandshake, OtherCommandsAreTakenWithoutAnswer) {
  Machine machine(SmallProfile());
  EcHost host(machine);
  ASSERT_TRUE(host.SendCommand(0x95));
  // No answer is coming, so this uses up the host's whole poll limit. The log still calls the
  // transaction completed, since taking the command was all there was to do.
  EXPECT_FALSE(host.WaitOutputFull());
  const auto log = machine.ec().Transactions();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, EcTransactionKind::kOther);
  EXPECT_EQ(log[0].command, 0x95);
  EXPECT_TRUE(log[0].completed);
}

TEST(EmbeddedControllerFaults, NeverOutputFullFailsEveryAttempt) {
  profile::Profile profile = SmallProfile();
  profile.ec.faults.never_output_full = true;
  profile.ec.ram[0x10] = 0x77;
  Machine machine(profile);
  EcHost host(machine);
  uint8_t value = 0x11;
  EXPECT_FALSE(host.Read(0x10, &value));
  EXPECT_EQ(value, 0x11);

  const auto log = machine.ec().Transactions();
  ASSERT_EQ(log.size(), 5u);
  // The command and offset go through each time and only the wait for the answer runs out, so each
  // entry has its offset and at least one full poll limit of 65536. The attempt number rises
  // because the transaction before it did not finish.
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(log[i].attempt, i + 1);
    EXPECT_EQ(log[i].offset, 0x10);
    EXPECT_FALSE(log[i].completed);
    EXPECT_GE(log[i].status_polls, 65536u);
  }
  // Over 300,000 polls, yet the trace keeps a bounded number of them, and every byte written.
  const sim::PortTrace& trace = machine.port_trace();
  EXPECT_GT(trace.reads(0x66), 5u * 65536);
  // The 10 on top of the limit are the written bytes: five attempts of one command and one offset
  // each. Written bytes are kept even when the limit is used up by polls.
  EXPECT_EQ(trace.records().size(), sim::kDefaultRecordLimit + 10);
  size_t commands = 0, offsets = 0;
  for (const sim::PortAccess& access : trace.records()) {
    commands += access.write && access.port == 0x66 && access.value == 0x80;
    offsets += access.write && access.port == 0x62 && access.value == 0x10;
  }
  EXPECT_EQ(commands, 5u);
  EXPECT_EQ(offsets, 5u);
  EXPECT_EQ(trace.total(), trace.records().size() + trace.dropped());
}

TEST(EmbeddedControllerFaults, InputStuckFullNeverTakesAByte) {
  profile::Profile profile = SmallProfile();
  profile.ec.faults.input_stuck_full = true;
  Machine machine(profile);
  EXPECT_EQ(machine.In8(0x66) & 0x02, 0x02);
  EcHost host(machine, 2000);
  // IBF is set before anything is sent, so the first wait of each attempt times out and no byte
  // reaches the ports.
  EXPECT_FALSE(host.Write(0x44, 1));
  EXPECT_EQ(machine.ec().ram()[0x44], 0);
  EXPECT_EQ(machine.In8(0x66) & 0x02, 0x02);
}

TEST(EmbeddedControllerFaults, FailingOneTransactionCostsOneRetry) {
  profile::Profile profile = SmallProfile();
  // Transactions are numbered from 1 over the machine's life and retries count too, so the retry
  // of number 2 is number 3 and succeeds.
  profile.ec.faults.fail_transaction = 2;
  profile.ec.ram[0x20] = 0x5C;
  Machine machine(profile);
  EcHost host(machine, 5000);
  EXPECT_EQ(host.ReadOr0(0x20), 0x5C);  // transaction 1
  uint8_t value = 0;
  EXPECT_TRUE(host.Read(0x20, &value));  // transaction 2 fails, 3 answers
  EXPECT_EQ(value, 0x5C);

  const auto log = machine.ec().Transactions();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].completed);
  EXPECT_FALSE(log[1].completed);
  EXPECT_TRUE(log[1].fault);
  EXPECT_EQ(log[1].attempt, 1u);  // the one before it had finished
  EXPECT_TRUE(log[2].completed);
  EXPECT_EQ(log[2].attempt, 2u);
}

TEST(EmbeddedControllerFaults, FailedWriteIsNotStored) {
  profile::Profile profile = SmallProfile();
  profile.ec.faults.fail_transaction = 1;
  Machine machine(profile);
  EcHost host(machine, 5000);
  // The handshake of a failed write looks normal, so the host does not retry. Only the RAM and the
  // log show the loss, and the log holds one entry for each Write call.
  EXPECT_TRUE(host.Write(0x44, 0x04));  // the EC took every byte but dropped the value
  EXPECT_EQ(machine.ec().ram()[0x44], 0);
  EXPECT_TRUE(host.Write(0x44, 0x04));
  EXPECT_EQ(machine.ec().ram()[0x44], 0x04);
  const auto log = machine.ec().Transactions();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].completed);
  EXPECT_TRUE(log[1].completed);
}

TEST(EmbeddedControllerFaults, StopsAnsweringAfterNTransactions) {
  profile::Profile profile = SmallProfile();
  profile.ec.faults.stop_after_transactions = 2;
  profile.ec.ram[0x01] = 1;
  Machine machine(profile);
  EcHost host(machine, 3000);
  EXPECT_EQ(host.ReadOr0(0x01), 1);
  EXPECT_TRUE(host.Write(0x02, 2));
  // Reaching the limit is not enough to stop the EC: it still reports running here, and stops when
  // a third transaction is begun.
  EXPECT_FALSE(machine.ec().stopped());
  uint8_t value = 0;
  // The first attempt finds IBF clear and writes its command, then fails waiting to send the
  // offset. The other four fail before their command, as IBF never clears again.
  EXPECT_FALSE(host.Read(0x01, &value));
  EXPECT_TRUE(machine.ec().stopped());
  EXPECT_EQ(machine.In8(0x66) & 0x02, 0x02);  // IBF for good
  EXPECT_EQ(value, 0);
  const auto log = machine.ec().Transactions();
  ASSERT_EQ(log.size(), 3u);  // the third command is written once, never taken
  EXPECT_FALSE(log[2].completed);
  EXPECT_FALSE(log[2].has_offset);
}

}  // namespace
