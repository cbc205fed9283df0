// EC RAM reads and writes through the ACPI EC handshake: port pair choice, retries, failures.
#include <vector>

#include "hw/ec.h"
#include "hw_machine.h"

namespace hwtest {
namespace {

// How often the status port is read in one wait before the attempt is given up.
constexpr uint32_t kPolls = 65536;

using EcMailboxTest = MachineTest;

struct PortPairCase {
  uint8_t cmos_e9;
  uint16_t command_port;
  uint16_t data_port;
};

// The pair 0x66/0x62 is used when bits 1 and 2 of the byte, read as a number, are 1, as in 0x02
// and 0xFA; the values 0, 2 and 3 give 0x6C/0x68.
TEST_F(EcMailboxTest, PortPairFollowsCmosByteE9) {
  const PortPairCase cases[] = {{0x02, 0x66, 0x62},
                                {0xFA, 0x66, 0x62},
                                {0x00, 0x6C, 0x68},
                                {0x04, 0x6C, 0x68},
                                {0x06, 0x6C, 0x68}};
  for (const PortPairCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "CMOS 0xE9 = 0x" << std::hex << int{c.cmos_e9});
    profile_.cmos[0xE9] = c.cmos_e9;
    profile_.ec.ram[0x43] = 0x5C;
    Boot();
    // Makes sure the simulated EC listens on the expected pair, so a failure further down points
    // at the firmware's choice.
    ASSERT_EQ(machine().ec_command_port(), c.command_port);
    EXPECT_EQ(EcReadByte(0x43), 0x5C);
    EXPECT_EQ(WrittenValues(c.command_port), (std::vector<uint32_t>{0x80}));
    EXPECT_EQ(WrittenValues(c.data_port), (std::vector<uint32_t>{0x43}));
    const uint16_t other = c.command_port == 0x66 ? 0x6C : 0x66;
    EXPECT_EQ(trace().reads(other) + trace().writes(other), 0u);
  }
}

TEST_F(EcMailboxTest, WriteByteStoresIntoEcRamAndReadsBack) {
  Boot();
  EXPECT_EQ(EcWriteByte(0x44, 0xA5), EFI_SUCCESS);
  EXPECT_EQ(machine().ec().ram()[0x44], 0xA5);
  // A write is the command 0x81 followed by offset and value on the data port. The ports are
  // checked before the read back, which would add its own 0x80 and offset.
  EXPECT_EQ(WrittenValues(0x6C), (std::vector<uint32_t>{0x81}));
  EXPECT_EQ(WrittenValues(0x68), (std::vector<uint32_t>{0x44, 0xA5}));
  UINT8 value = 0;
  EXPECT_EQ(EcReadByteEx(0x44, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 0xA5);
}

TEST_F(EcMailboxTest, IssueCommandSendsOneCommandByte) {
  Boot();
  EXPECT_EQ(EcIssueCommand(0x9A), EFI_SUCCESS);
  EXPECT_EQ(WrittenValues(0x6C), (std::vector<uint32_t>{0x9A}));
  EXPECT_EQ(trace().writes(0x68), 0u);
  ASSERT_EQ(machine().ec().Transactions().size(), 1u);
  EXPECT_TRUE(machine().ec().Transactions()[0].completed);
}

TEST_F(EcMailboxTest, ReadWithoutOutputFullFailsAfterFiveAttempts) {
  profile_.ec.faults.never_output_full = true;
  profile_.ec.ram[0x43] = 0x5C;
  Boot();
  UINT8 value = 0x77;
  EXPECT_EQ(EcReadByteEx(0x43, &value), EFI_DEVICE_ERROR);
  EXPECT_EQ(value, 0x77);  // untouched
  // The port trace keeps only its first records; the EC's own log shows every attempt.
  EXPECT_EQ(trace().writes(0x6C), 5u);
  EXPECT_EQ(trace().writes(0x68), 5u);
  const std::vector<sim::EcTransaction> log = machine().ec().Transactions();
  ASSERT_EQ(log.size(), 5u);
  // Attempts are numbered from 1, and each one sends the command and the offset again from the
  // start.
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(log[i].command, 0x80);
    EXPECT_EQ(log[i].offset, 0x43);
    EXPECT_EQ(log[i].attempt, i + 1);
    EXPECT_FALSE(log[i].completed);
  }
  // Each attempt: one status read before and after each of the two bytes sent, then the
  // full run of output-full polls.
  EXPECT_EQ(trace().reads(0x6C), 5u * (4 + kPolls));
  EXPECT_EQ(trace().reads(0x68), 0u);

  // EcReadByte has no status to return, so a failed read looks like a stored 0. Callers that must
  // tell them apart need EcReadByteEx.
  EXPECT_EQ(EcReadByte(0x43), 0);
}

TEST_F(EcMailboxTest, OneFailedAttemptCostsOneRetry) {
  profile_.ec.faults.fail_transaction = 1;
  profile_.ec.ram[0x43] = 0x5C;
  Boot();
  UINT8 value = 0;
  EXPECT_EQ(EcReadByteEx(0x43, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 0x5C);
  // The retry repeats the whole sequence, so both bytes go out twice. The data port is read only
  // once because the failed attempt never reached that step.
  EXPECT_EQ(trace().writes(0x6C), 2u);
  EXPECT_EQ(trace().writes(0x68), 2u);
  EXPECT_EQ(trace().reads(0x68), 1u);
  const std::vector<sim::EcTransaction> log = machine().ec().Transactions();
  ASSERT_EQ(log.size(), 2u);
  for (const sim::EcTransaction& t : log) {
    EXPECT_EQ(t.command, 0x80);
    EXPECT_EQ(t.offset, 0x43);
  }
  EXPECT_TRUE(log[0].fault);
  EXPECT_FALSE(log[0].completed);
  EXPECT_EQ(log[1].attempt, 2u);
  EXPECT_TRUE(log[1].completed);
}

// The input buffer has to be empty before a byte may be sent, so with it stuck full nothing goes
// out and EC RAM stays unchanged.
TEST_F(EcMailboxTest, StuckInputBufferFailsBeforeAnyByteIsSent) {
  profile_.ec.faults.input_stuck_full = true;
  profile_.ec.ram[0x43] = 0x5C;
  Boot();
  EXPECT_EQ(EcWriteByte(0x43, 0x01), EFI_DEVICE_ERROR);
  EXPECT_EQ(EcIssueCommand(0x9A), EFI_DEVICE_ERROR);
  EXPECT_EQ(trace().writes(0x6C) + trace().writes(0x68), 0u);
  // Two calls, five attempts each, with a full wait of 65536 status reads per attempt: 655,360 in
  // all.
  EXPECT_EQ(trace().reads(0x6C), 2u * 5u * kPolls);
  EXPECT_EQ(machine().ec().ram()[0x43], 0x5C);
}

// The first read uses up the one transaction that is answered; the second gives 0, not the 0x6D in
// EC RAM.
TEST_F(EcMailboxTest, EcThatStopsAnsweringGivesZero) {
  profile_.ec.faults.stop_after_transactions = 1;
  profile_.ec.ram[0x43] = 0x5C;
  profile_.ec.ram[0x45] = 0x6D;
  Boot();
  EXPECT_EQ(EcReadByte(0x43), 0x5C);
  EXPECT_EQ(EcReadByte(0x45), 0);
}

struct SkippedPhasesCase {
  const char* name;
  EC_PHASE_KIND kinds[4];
  bool with_bytes;
};

// A phase is skipped when its byte pointer is null or its kind is unknown. If that leaves none to
// run, the result is EFI_ABORTED rather than success, and no port is touched, not even for status.
TEST_F(EcMailboxTest, TransactionWithNothingToRunIsAbortedWithoutPortAccess) {
  UINT8 byte = 0x80;
  const SkippedPhasesCase cases[] = {
      {"all null", {EcPhaseCommand, EcPhaseDataWrite, EcPhaseDataRead, EcPhaseCommand}, false},
      {"unknown kinds",
       {static_cast<EC_PHASE_KIND>(0), static_cast<EC_PHASE_KIND>(4),
        static_cast<EC_PHASE_KIND>(0xFF), static_cast<EC_PHASE_KIND>(0)},
       true},
  };
  for (const SkippedPhasesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    EC_PHASE phases[4];
    for (int i = 0; i < 4; ++i) phases[i] = {c.kinds[i], c.with_bytes ? &byte : nullptr};
    EXPECT_EQ(EcTransaction(0x66, 0x62, phases), EFI_ABORTED);
    EXPECT_EQ(trace().total(), 0u);
  }
}

TEST_F(EcMailboxTest, TransactionSkipsNullPhasesAndRunsTheRest) {
  // Makes the EC listen on 0x66/0x62, the ports passed to EcTransaction below.
  profile_.cmos[0xE9] = 0x02;
  profile_.ec.ram[0x10] = 0x42;
  Boot();
  UINT8 command = 0x80, offset = 0x10, value = 0;
  // The null entry sits between command and offset, so the test also shows that skipping it does
  // not end the transaction or change the order of the rest.
  const EC_PHASE phases[4] = {{EcPhaseCommand, &command},
                              {EcPhaseDataWrite, nullptr},
                              {EcPhaseDataWrite, &offset},
                              {EcPhaseDataRead, &value}};
  EXPECT_EQ(EcTransaction(0x66, 0x62, phases), EFI_SUCCESS);
  EXPECT_EQ(value, 0x42);
}

}  // namespace
}  // namespace hwtest
