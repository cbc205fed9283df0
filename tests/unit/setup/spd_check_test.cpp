// The SPD checksum check through the SMBus host controller: which modules pass, which stop the
// boot with the EC error code, and which reads abandon the check.
#include <gtest/gtest.h>

#include <csetjmp>
#include <optional>
#include <vector>

#include "platform/efi_guids.h"
#include "setup/setup_hooks.h"
#include "setup/spd_check.h"
#include "support/sim_platform.h"

using testing_support::SimPlatform;

namespace {

// An SPD image of the memory type whose bytes 0 to 62 sum to `sum` (mod 256) and whose byte 63
// is `checksum`.
profile::SpdEeprom Module(uint8_t type, uint16_t sum, uint8_t checksum) {
  profile::SpdEeprom eeprom;
  eeprom.bytes[2] = type;
  // Byte 2 already holds the type, so only the rest of the sum is spread from byte 3 on, at most
  // 0xFF a byte. For sum 0x1F5 and type 8, 501 - 8 = 493 is left: byte 3 takes 255 and byte 4
  // takes 238. A sum smaller than the type would wrap this unsigned value.
  uint16_t left = sum - type;
  for (size_t i = 3; i < 63 && left > 0; ++i) {
    uint8_t part = left > 0xFF ? 0xFF : static_cast<uint8_t>(left);
    eeprom.bytes[i] = part;
    left -= part;
  }
  eeprom.bytes[63] = checksum;
  return eeprom;
}

struct Outcome {
  bool halted = false;
  std::optional<uint8_t> ec_6a;  // the last EC write to 0x6A
  std::vector<uint8_t> offsets;  // SPD offsets read at 0x50
};

// Wraps the jump buffer so that its address can travel through the handler's void pointer.
struct HaltPoint {
  std::jmp_buf where;
};

// Leaves the halted code by jumping back to the setjmp that filled the buffer, which then returns
// 1. The function that called setjmp must still be running at that moment.
void OnHalt(void* context) {
  std::longjmp(static_cast<HaltPoint*>(context)->where, 1);
}

// Installs the machine's protocols before registering, so the check runs inside RegisterSpdCheck,
// then reads the result from the simulator's logs, which survive the jump.
Outcome RunCheck(const profile::Profile& machine) {
  SimPlatform platform(machine);
  for (const profile::ProtocolInstall& p : machine.protocols_before) {
    platform.firmware().InstallProfileProtocol(p);
  }
  HaltPoint point;
  platform.machine().SetHaltHandler(OnHalt, &point);
  Outcome out;
  if (setjmp(point.where) == 0) {
    EXPECT_EQ(RegisterSpdCheck(nullptr, nullptr), EFI_SUCCESS);
  } else {
    out.halted = true;
  }
  // The handler points at a local buffer, so it is removed before that buffer goes out of scope.
  platform.machine().SetHaltHandler(nullptr, nullptr);
  for (const sim::EcTransaction& t : platform.machine().ec().Transactions()) {
    if (t.kind == sim::EcTransactionKind::kWrite && t.offset == EC_FATAL_ERROR_CODE)
      out.ec_6a = t.value;
  }
  for (const sim::SmbusTransfer& t : platform.firmware().smbus().transfers()) {
    if (t.address == 0x50) out.offsets.push_back(t.command);
  }
  return out;
}

// Without an image the controller is still installed, so the check starts and finds nothing at
// 0x50.
profile::Profile WithModule(std::optional<profile::SpdEeprom> eeprom) {
  profile::Profile machine;
  if (eeprom) machine.spd.push_back(*eeprom);
  machine.protocols_before.push_back({"smbus", {}});
  return machine;
}

// A full check makes 65 reads: the type at offset 2, then bytes 0 to 62 for the sum, then byte 63.
// Types that are not tested stop after the first read. A mismatch leaves 0x32 in the EC, the byte
// ReportFatalErrorToEc writes for code 3.
TEST(CheckSpdChecksum, PassesOrHaltsByTheChecksumOfOlderTypes) {
  struct Case {
    const char* name;
    profile::SpdEeprom eeprom;
    bool halted;
    size_t reads;
  };
  const Case cases[] = {
      {"type 8, right checksum", Module(8, 0x1F5, 0xF5), false, 65},
      {"type 8, wrong checksum", Module(8, 0x1F5, 0xF4), true, 65},
      {"type 8, sum wraps to zero", Module(8, 0x200, 0x00), false, 65},
      {"type 10, wrong checksum", Module(10, 0x40, 0x41), true, 65},
      {"type 11, wrong checksum is not tested", Module(11, 0x40, 0x41), false, 1},
      {"type 12 (DDR4)", Module(12, 0x40, 0x00), false, 1},
  };
  for (const Case& c : cases) {
    Outcome out = RunCheck(WithModule(c.eeprom));
    EXPECT_EQ(out.halted, c.halted) << c.name;
    EXPECT_EQ(out.ec_6a, c.halted ? std::optional<uint8_t>(0x32) : std::nullopt) << c.name;
    EXPECT_EQ(out.offsets.size(), c.reads) << c.name;
    ASSERT_FALSE(out.offsets.empty()) << c.name;
    EXPECT_EQ(out.offsets.front(), 2) << c.name << ": the memory type is read first";
  }
}

TEST(CheckSpdChecksum, AFailedReadAbandonsTheCheckSilently) {
  // The stored checksum is 0x00 while the sum gives 0xF5, so a check that ran to its end would
  // halt; not halting shows that the failed read ended it.
  profile::SpdEeprom bad = Module(8, 0x1F5, 0x00);
  struct Case {
    const char* name;
    std::optional<profile::SpdEeprom> eeprom;
    std::optional<uint16_t> fail_at;
    size_t reads;
  };
  // The failing read is itself counted: for byte 30 that is one type read plus bytes 0 to 30, so
  // 32.
  const Case cases[] = {
      {"no module at 0x50", std::nullopt, std::nullopt, 1},
      {"memory type unreadable", bad, 2, 1},
      {"byte 30 unreadable", bad, 30, 32},
      {"checksum unreadable", bad, 63, 65},
  };
  for (const Case& c : cases) {
    std::optional<profile::SpdEeprom> eeprom = c.eeprom;
    if (eeprom) eeprom->fail_read_at = c.fail_at;
    Outcome out = RunCheck(WithModule(eeprom));
    EXPECT_FALSE(out.halted) << c.name;
    EXPECT_FALSE(out.ec_6a) << c.name;
    EXPECT_EQ(out.offsets.size(), c.reads) << c.name;
  }
}

// Registration succeeds with no controller present and touches no bus; the later installation
// alone must trigger the check, which halts because 0xF4 is not the sum's 0xF5.
TEST(CheckSpdChecksum, RunsAgainForAControllerInstalledLater) {
  profile::Profile machine;
  machine.spd.push_back(Module(8, 0x1F5, 0xF4));
  SimPlatform platform(machine);
  EXPECT_EQ(RegisterSpdCheck(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(platform.firmware().smbus().transfers().empty()) << "no controller yet";

  HaltPoint point;
  platform.machine().SetHaltHandler(OnHalt, &point);
  volatile bool halted = false;
  if (setjmp(point.where) == 0) {
    platform.firmware().InstallProfileProtocol({"smbus", {}});
  } else {
    halted = true;
  }
  platform.machine().SetHaltHandler(nullptr, nullptr);
  EXPECT_TRUE(halted);
}

// Codes 1 to 5 each have their own byte, and the other values tried, 0, 6 and 0xFF, write 0x00.
// The halt count shows that those codes stop the machine too.
TEST(ReportFatalErrorToEc, WritesTheCodesEcByte) {
  const std::pair<uint8_t, uint8_t> codes[] = {{1, 0x35}, {2, 0x22}, {3, 0x32}, {4, 0x33},
                                               {5, 0x05}, {0, 0x00}, {6, 0x00}, {0xFF, 0x00}};
  for (auto [code, ec_byte] : codes) {
    SimPlatform platform(profile::Profile{});
    HaltPoint point;
    platform.machine().SetHaltHandler(OnHalt, &point);
    if (setjmp(point.where) == 0) {
      ReportFatalErrorToEc(code);
    }
    platform.machine().SetHaltHandler(nullptr, nullptr);
    EXPECT_EQ(platform.machine().ec().ram()[EC_FATAL_ERROR_CODE], ec_byte) << int(code);
    EXPECT_EQ(platform.machine().halt_count(), 1u);
  }
}

}  // namespace
