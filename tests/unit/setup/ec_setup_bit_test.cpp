// "Setup" byte 88 passed to EC byte 0x44 bit 2, inverted, the other bits kept.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "setup/setup_hooks.h"
#include "unit/setup/setup_fixture.h"

using namespace testing_support;

namespace {

// Checks how one "Setup" option reaches a single bit of an EC byte through a read, a change and a
// write back. Each test stores a "Setup" and an EC byte, runs the hook, and looks at EC RAM. Where
// the hook allocates a copy of "Setup", the tests also require that the pool is empty afterwards,
// and on the failure paths they count or inspect EC transactions.
struct BitCase {
  uint8_t option;  // "Setup" byte 88
  uint8_t ec_before;
  uint8_t ec_after;
};

TEST(ProgramEcSetupBit, OptionOneClearsBit2OthersSetIt) {
  // Bit 2 is the mask 0x04. Option 1 clears it, 0xFF to 0xFB, and any other value sets it, 0x51 to
  // 0x55 for option 2. 0x5A already has the bit clear, so option 1 leaves it as it is.
  const BitCase cases[] = {
      {1, 0xFF, 0xFB}, {1, 0x04, 0x00}, {1, 0x5A, 0x5A}, {0, 0x00, 0x04},
      {0, 0xFB, 0xFF}, {2, 0x51, 0x55}, {2, 0x04, 0x04}, {0xFF, 0xA0, 0xA4},
  };
  for (const BitCase& c : cases) {
    profile::Profile profile;
    profile.ec.ram[0x44] = c.ec_before;
    std::vector<uint8_t> setup = PatternSetup();
    setup[88] = c.option;
    AddSetup(profile, setup);
    SimPlatform platform(profile);
    EXPECT_EQ(ProgramEcSetupBit(nullptr, nullptr), EFI_SUCCESS);
    EXPECT_EQ(platform.machine().ec().ram()[0x44], c.ec_after)
        << "option " << int(c.option) << " EC before " << int(c.ec_before);
    EXPECT_TRUE(platform.firmware().OutstandingPool().empty()) << "the Setup copy leaked";
  }
}

TEST(ProgramEcSetupBit, ReadsASetupOfAnySize) {
  profile::Profile profile;
  profile.ec.ram[0x44] = 0x00;
  // 600 bytes is more than the 415 that the CMOS request hook accepts; this hook has no such
  // limit.
  std::vector<uint8_t> setup = PatternSetup(600);
  setup[88] = 0;
  AddSetup(profile, setup);
  SimPlatform platform(profile);
  EXPECT_EQ(ProgramEcSetupBit(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(platform.machine().ec().ram()[0x44], 0x04);
  EXPECT_TRUE(platform.firmware().OutstandingPool().empty());
}

// A fail_allocation of 0 injects no fault; any other value is the number of the allocation that
// fails.
struct UnreadableCase {
  const char* name;
  std::optional<size_t> setup_size;
  uint32_t fail_allocation;
};

TEST(ProgramEcSetupBit, LeavesTheEcAloneWithoutByte88) {
  // A "Setup" of 88 bytes ends at offset 87, just before the option.
  const UnreadableCase cases[] = {
      {"missing", std::nullopt, 0},
      {"too short", 88, 0},
      {"no pool for the copy", kSetupSize, 1},
  };
  for (const UnreadableCase& c : cases) {
    profile::Profile profile;
    profile.ec.ram[0x44] = 0x5A;
    if (c.setup_size) AddSetup(profile, PatternSetup(*c.setup_size));
    SimPlatform platform(profile);
    if (c.fail_allocation != 0) {
      platform.firmware().faults().FailNth(sim::Faults::kAllocation, c.fail_allocation);
    }
    // Taken before the hook runs, so an equal count afterwards proves that the EC was not even
    // read.
    uint64_t transactions = platform.machine().ec().transaction_count();
    EXPECT_TRUE(EFI_ERROR(ProgramEcSetupBit(nullptr, nullptr))) << c.name;
    EXPECT_EQ(platform.machine().ec().ram()[0x44], 0x5A) << c.name;
    EXPECT_EQ(platform.machine().ec().transaction_count(), transactions) << c.name;
    EXPECT_TRUE(platform.firmware().OutstandingPool().empty()) << c.name;
  }
}

// A byte that could not be read is not written back: writing one built from the failed read's 0
// would clear the bits the option does not own.
TEST(ProgramEcSetupBit, WritesNothingWhenTheEcByteCannotBeRead) {
  // Both options are needed. From a false 0, option 0 would write 0x04 and option 1 would write
  // 0x00, and either would lose the stored 0x10.
  for (uint8_t option : {0, 1}) {
    profile::Profile profile;
    profile.ec.ram[0x44] = 0x10;
    profile.ec.faults.never_output_full = true;
    std::vector<uint8_t> setup = PatternSetup();
    setup[88] = option;
    AddSetup(profile, setup);
    SimPlatform platform(profile);
    ProgramEcSetupBit(nullptr, nullptr);
    EXPECT_EQ(platform.machine().ec().ram()[0x44], 0x10) << "option " << int(option);
    for (const auto& t : platform.machine().ec().Transactions()) {
      EXPECT_NE(t.kind, sim::EcTransactionKind::kWrite)
          << "a write reached the EC, option " << int(option);
    }
  }
}

}  // namespace
