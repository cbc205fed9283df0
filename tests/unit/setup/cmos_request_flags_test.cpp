// The CMOS request state machine: every EC flag, state and kind, and what "Setup" receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "setup/cmos_request.h"
#include "setup/setup_hooks.h"
#include "unit/setup/setup_fixture.h"

using namespace testing_support;

namespace {

// Feeds the CMOS request hook combinations of EC flag, state byte and kind byte, and checks what
// it does to "Setup" and to the two CMOS bytes. Each case names one kind of change, which is
// replayed on the pattern "Setup" to get the exact bytes expected. The table covers a readable
// "Setup"; the single tests after it cover a second boot, a "Setup" that cannot be used, a failed
// write and a silent EC. Every platform is built from a finished profile before the hook runs,
// because the hook takes its inputs from that platform.
enum class SetupChange { kNone, kApply, kWithdraw, kClearByte95 };

// "Setup" as each form of the request leaves the pattern.
std::vector<uint8_t> Expected(SetupChange change) {
  // Starting from the pattern means that bytes outside the request are compared too, so a stray
  // write to them fails the test.
  std::vector<uint8_t> setup = PatternSetup();
  // Applying moves entry 4 to the front and keeps the others in order; withdrawing restores plain
  // ascending order.
  const uint16_t applied[] = {4, 0, 1, 2, 3};
  const uint16_t withdrawn[] = {0, 1, 2, 3, 4};
  // Both lists hold five 16-bit entries and always get the same order. They cover bytes 97 to 106
  // and 137 to 146, so a "Setup" needs at least 147 bytes to hold them.
  auto lists = [&](const uint16_t* order) {
    for (size_t i = 0; i < 5; ++i) {
      Write16(setup, 97 + 2 * i, order[i]);
      Write16(setup, 137 + 2 * i, order[i]);
    }
  };
  switch (change) {
    case SetupChange::kNone:
      break;
    case SetupChange::kApply:
      lists(applied);
      setup[92] = 1;
      setup[95] = 1;
      break;
    case SetupChange::kWithdraw:
      lists(withdrawn);
      setup[92] = 0;
      setup[95] = 0;
      break;
    // The lists and byte 92 stay as they were, which is what sets this apart from a full
    // withdrawal.
    case SetupChange::kClearByte95:
      setup[95] = 0;
      break;
  }
  return setup;
}

struct RequestCase {
  uint8_t ec_flag_byte;  // EC RAM 0xF9
  uint8_t state;         // CMOS 0xD5
  uint8_t kind;          // CMOS 0xD6
  SetupChange change;
  uint8_t state_after;
  uint8_t kind_after;
};

// Names the failing row in hexadecimal, as the table is written. The longest text is 27
// characters, well within the buffer.
std::string Describe(const RequestCase& c) {
  char text[64];
  std::snprintf(text, sizeof(text), "EC 0xF9=%02X state=%02X kind=%02X", c.ec_flag_byte, c.state,
                c.kind);
  return text;
}

// Kind is tested by bit 0 alone: 0xFE has it clear, so with state 0xAA it withdraws just as 0x00
// does. While the EC flag is set, states such as 0x5A, 0x00 and 0xFF are left alone together with
// their kind. Once the flag is clear, every listed state ends as 0x5A with kind 0, even where
// "Setup" needs no change.
const RequestCase kRequestCases[] = {
    // EC flag set: new requests are applied and move to their applied form; applied ones are
    // applied again; kind bit 0 clear only withdraws from 0xAA.
    {0x01, 0x55, 0x01, SetupChange::kApply, 0xAA, 0x01},
    {0x01, 0x55, 0x00, SetupChange::kClearByte95, 0xAA, 0x00},
    {0x01, 0x55, 0x03, SetupChange::kApply, 0xAA, 0x03},
    {0x01, 0xAA, 0x01, SetupChange::kApply, 0xAA, 0x01},
    {0x01, 0xAA, 0x00, SetupChange::kWithdraw, 0xAA, 0x00},
    {0x01, 0xAA, 0xFE, SetupChange::kWithdraw, 0xAA, 0xFE},
    {0x01, 0xB0, 0x01, SetupChange::kApply, 0xB1, 0x01},
    {0x01, 0xB0, 0x00, SetupChange::kClearByte95, 0xB1, 0x00},
    {0x01, 0xB1, 0x01, SetupChange::kApply, 0xB1, 0x01},
    {0x01, 0xB1, 0x00, SetupChange::kClearByte95, 0xB1, 0x00},
    {0x01, 0x5A, 0x01, SetupChange::kNone, 0x5A, 0x01},
    {0x01, 0x00, 0x01, SetupChange::kNone, 0x00, 0x01},
    {0x01, 0xFF, 0x01, SetupChange::kNone, 0xFF, 0x01},
    {0xFF, 0x55, 0x01, SetupChange::kApply, 0xAA, 0x01},
    // EC flag clear (only bit 0 counts): an applied request is withdrawn, the state goes idle.
    {0x00, 0xAA, 0x01, SetupChange::kWithdraw, 0x5A, 0x00},
    {0xFE, 0xAA, 0x00, SetupChange::kWithdraw, 0x5A, 0x00},
    {0x00, 0xB1, 0x01, SetupChange::kClearByte95, 0x5A, 0x00},
    {0x00, 0x55, 0x01, SetupChange::kNone, 0x5A, 0x00},
    {0x00, 0xB0, 0x01, SetupChange::kNone, 0x5A, 0x00},
    {0x00, 0x5A, 0x00, SetupChange::kNone, 0x5A, 0x00},
    {0x00, 0x00, 0x07, SetupChange::kNone, 0x5A, 0x00},
};

// Leaves "Setup" out, so that each test can add one of its own size or none at all.
profile::Profile RequestProfile(uint8_t ec_flag_byte, uint8_t state, uint8_t kind) {
  profile::Profile profile;
  profile.ec.ram[0xF9] = ec_flag_byte;
  profile.cmos[0xD5] = state;
  profile.cmos[0xD6] = kind;
  return profile;
}

class CmosRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CmosRequestTest, AppliesWithdrawsOrLeavesSetup) {
  const RequestCase& c = GetParam();
  profile::Profile profile = RequestProfile(c.ec_flag_byte, c.state, c.kind);
  AddSetup(profile, PatternSetup());
  SimPlatform platform(profile);

  EXPECT_EQ(HandleCmosRequestFlags(nullptr, nullptr), EFI_SUCCESS);

  std::vector<uint8_t> setup;
  uint32_t attributes = 0;
  ASSERT_TRUE(platform.ReadVariable(u"Setup", gSetupVariableGuid, &setup, &attributes));
  EXPECT_EQ(setup, Expected(c.change)) << Describe(c);
  EXPECT_EQ(attributes, 0x7u);
  // A change takes one write for all its bytes. Where nothing changes there must be no write,
  // which comparing the contents alone would not reveal.
  EXPECT_EQ(platform.WritesTo(u"Setup"), c.change == SetupChange::kNone ? 0u : 1u) << Describe(c);
  EXPECT_EQ(platform.machine().cmos().Read(0xD5), c.state_after) << Describe(c);
  EXPECT_EQ(platform.machine().cmos().Read(0xD6), c.kind_after) << Describe(c);
}

INSTANTIATE_TEST_SUITE_P(StateTable, CmosRequestTest, ::testing::ValuesIn(kRequestCases));

TEST(CmosRequest, AppliedRequestIsAppliedAgainOnTheNextBoot) {
  profile::Profile profile = RequestProfile(0x01, 0x55, 0x01);
  AddSetup(profile, PatternSetup());
  std::vector<uint8_t> cmos;
  {
    // The inner scope ends the first boot before the second platform is built. The CMOS bytes are
    // copied out while the first platform still exists.
    SimPlatform platform(profile);
    HandleCmosRequestFlags(nullptr, nullptr);
    cmos = platform.machine().CmosBytes();
  }
  // Only CMOS is carried over, now with state 0xAA; "Setup" is again the untouched pattern. The
  // one write counted below thus belongs to the second boot and comes from the applied state, not
  // from a new request.
  profile.cmos = cmos;
  SimPlatform platform(profile);
  HandleCmosRequestFlags(nullptr, nullptr);
  EXPECT_EQ(platform.WritesTo(u"Setup"), 1u);
  EXPECT_EQ(platform.machine().cmos().Read(0xD5), 0xAA);
}

// "Setup" that cannot be read whole is never written back. A request that could not be applied
// keeps its pending state, so the next boot tries again; a withdrawal still ends in idle.
struct UnreadableCase {
  const char* name;
  std::optional<std::vector<uint8_t>> setup;
  uint8_t ec_flag_byte;
  uint8_t state;
  uint8_t state_after;
};

TEST(CmosRequest, UnreadableSetupIsLeftAsStored) {
  // 416 is one byte over the largest "Setup" accepted, and 146 is one byte short of the end of the
  // second list. The kind is 1 in every case, so a set EC flag asks for an apply, and the state
  // then stays where it was: 0x55, 0xB0 or 0xAA.
  const UnreadableCase cases[] = {
      {"missing, applying", std::nullopt, 0x01, 0x55, 0x55},
      {"missing, withdrawing", std::nullopt, 0x00, 0xAA, 0x5A},
      {"larger than 415 bytes", PatternSetup(416), 0x01, 0x55, 0x55},
      {"larger than 415 bytes, withdrawing", PatternSetup(600), 0x00, 0xAA, 0x5A},
      {"too short for the lists", PatternSetup(146), 0x01, 0xB0, 0xB0},
      {"missing, applied already", std::nullopt, 0x01, 0xAA, 0xAA},
  };
  for (const UnreadableCase& c : cases) {
    profile::Profile profile = RequestProfile(c.ec_flag_byte, c.state, 0x01);
    if (c.setup) AddSetup(profile, *c.setup);
    SimPlatform platform(profile);
    HandleCmosRequestFlags(nullptr, nullptr);
    EXPECT_EQ(platform.WritesTo(u"Setup"), 0u) << c.name;
    std::vector<uint8_t> setup;
    // Also makes sure that a missing "Setup" is not created.
    EXPECT_EQ(platform.ReadVariable(u"Setup", gSetupVariableGuid, &setup), c.setup.has_value())
        << c.name;
    if (c.setup) {
      EXPECT_EQ(setup, *c.setup) << c.name;
    }
    EXPECT_EQ(platform.machine().cmos().Read(0xD5), c.state_after) << c.name;
  }
}

TEST(CmosRequest, ShortestSetupHoldingTheListsIsWrittenAtItsOwnSize) {
  profile::Profile profile = RequestProfile(0x01, 0x55, 0x01);
  // 147 is 137 + 5 * 2, the smallest size that holds both lists. The variable must come back at
  // 147 bytes, not padded to the full size.
  AddSetup(profile, PatternSetup(147));
  SimPlatform platform(profile);
  HandleCmosRequestFlags(nullptr, nullptr);
  std::vector<uint8_t> setup;
  ASSERT_TRUE(platform.ReadVariable(u"Setup", gSetupVariableGuid, &setup));
  std::vector<uint8_t> expected = Expected(SetupChange::kApply);
  expected.resize(147);
  EXPECT_EQ(setup, expected);
}

// Unlike a failed read, which keeps the request pending, a failed write does not hold the state
// back: 0xB0 becomes 0xB1 although "Setup" still has its old bytes.
TEST(CmosRequest, FailedSetupWriteStillAdvancesTheState) {
  profile::Profile profile = RequestProfile(0x01, 0xB0, 0x01);
  AddSetup(profile, PatternSetup());
  SimPlatform platform(profile);
  platform.firmware().faults().FailNth(sim::Faults::kSetVariable, 1);
  HandleCmosRequestFlags(nullptr, nullptr);
  std::vector<uint8_t> setup;
  ASSERT_TRUE(platform.ReadVariable(u"Setup", gSetupVariableGuid, &setup));
  EXPECT_EQ(setup, PatternSetup());
  EXPECT_EQ(platform.machine().cmos().Read(0xD5), 0xB1);
}

TEST(CmosRequest, AnEcThatDoesNotAnswerCountsAsFlagClear) {
  profile::Profile profile = RequestProfile(0x01, 0xAA, 0x01);
  // EC RAM does hold a set flag, but the EC never offers a byte to read. The read yields 0, so the
  // applied request in state 0xAA is withdrawn.
  profile.ec.faults.never_output_full = true;
  AddSetup(profile, PatternSetup());
  SimPlatform platform(profile);
  EXPECT_EQ(IsEcRequestFlagSet(), 0);
  HandleCmosRequestFlags(nullptr, nullptr);
  std::vector<uint8_t> setup;
  ASSERT_TRUE(platform.ReadVariable(u"Setup", gSetupVariableGuid, &setup));
  EXPECT_EQ(setup, Expected(SetupChange::kWithdraw));
  EXPECT_EQ(platform.machine().cmos().Read(0xD5), 0x5A);
  EXPECT_EQ(platform.machine().cmos().Read(0xD6), 0x00);
}

}  // namespace
