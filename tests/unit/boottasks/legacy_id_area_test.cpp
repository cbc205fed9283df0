/*
 * Checks the identification bytes written at 0xFFFC0 and the locking of the legacy segments around
 * them. A test builds a simulated platform with chosen straps, installs the legacy region
 * protocol, runs the hook and reads the memory back. The protocol has to be there before
 * UpdateLegacyIdArea runs, while the install notification has to be registered before the protocol
 * appears. Memory, locks and the log of protocol calls belong to the platform object, so each new
 * platform starts afresh.
 */
#include "legacy/legacy_id_area.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/efi_guids.h"
#include "support/sim_platform.h"

namespace {

using testing_support::SimPlatform;

// Reads a fixed number of bytes and keeps zeros, so terminators and untouched gaps can be compared
// too.
std::string Read(SimPlatform& platform, uint64_t address, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i)
    text += static_cast<char>(platform.machine().Read8(address + i));
  return text;
}

profile::Profile WithStraps(uint8_t straps) {
  profile::Profile p = profile::DefaultProfile();
  p.straps = straps;
  return p;
}

TEST(LegacyIdArea, FamilyStringPerBoardVariant) {
  // Bits 1 and 2 choose the group, bits 3 and 4 the variant.
  struct {
    // With bits 1 and 2 equal the name is K47 whatever the variant bits tested, as in 0x00 and
    // 0x1E. With bit 1 alone, 0x0A adds bit 3 and gives K83, while 0x12 adds bit 4 and gives K43M.
    uint8_t straps;
    const char* family;
  } cases[] = {
      {0x00, "K47 R8M52"}, {0x06, "K47 R8M52"}, {0x18, "K47 R8M52"}, {0x1E, "K47 R8M52"},
      {0x0A, "K83 R8M52"}, {0x1A, "K83 R8M52"}, {0x12, "K43MR8M52"}, {0x02, "K43 R8M52"},
      {0x1C, "K83MR8M52"}, {0x0C, "K89 R8M52"}, {0x14, "K43MR8M52"}, {0x04, "K49 R8M52"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.straps);
    SimPlatform platform(WithStraps(c.straps));
    platform.firmware().InstallProfileProtocol({"legacy-region", {}});
    EXPECT_EQ(UpdateLegacyIdArea(nullptr, nullptr), EFI_SUCCESS);
    // Each name has 9 characters, so a length of 10 also checks the zero byte after it.
    EXPECT_EQ(Read(platform, 0xFFFC0, 10), std::string(c.family, 10));
  }
}

TEST(LegacyIdArea, ByteMapAndLockState) {
  SimPlatform platform(WithStraps(0x03));
  // A filler the hook does not write, so that the gaps between its three strings show up as 0xA5.
  for (uint64_t a = 0xFFFC0; a <= 0xFFFFF; ++a) platform.machine().Write8(a, 0xA5);
  platform.firmware().InstallProfileProtocol({"legacy-region", {}});
  ASSERT_EQ(UpdateLegacyIdArea(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Read(platform, 0xFFFD0, 13), std::string("Wisp 1.3F.46\0", 13));
  // The date fills 0xFFFF5 to 0xFFFFC without a terminator; the filler is still there at 0xFFFFD.
  EXPECT_EQ(Read(platform, 0xFFFF5, 8), "04/18/18");
  EXPECT_EQ(Read(platform, 0xFFFCA, 6), std::string(6, '\xA5'));
  EXPECT_EQ(Read(platform, 0xFFFDD, 24), std::string(24, '\xA5'));
  EXPECT_EQ(Read(platform, 0xFFFFD, 3), std::string(3, '\xA5'));
  // Left locked: a later write does not land.
  EXPECT_TRUE(platform.machine().legacy_segments().IsLocked(0xFFFC0));
  EXPECT_TRUE(platform.machine().legacy_segments().IsLocked(0xFFFFF));
  platform.machine().Write8(0xFFFC0, 'X');
  EXPECT_EQ(platform.machine().Read8(0xFFFC0), 'K');
  // A second run writes the same bytes.
  std::string first = Read(platform, 0xFFFC0, 64);
  // The area is locked by now, so the hook has to unlock it again before it writes.
  ASSERT_EQ(UpdateLegacyIdArea(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Read(platform, 0xFFFC0, 64), first);
}

TEST(LegacyIdArea, WithoutTheProtocolNothingIsTouched) {
  SimPlatform platform(WithStraps(0x03));
  EXPECT_EQ(UpdateLegacyIdArea(nullptr, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Read(platform, 0xFFFC0, 64), std::string(64, '\0'));
  EXPECT_EQ(LockLegacyRegionOnInstall(nullptr, nullptr), EFI_NOT_FOUND);
}

TEST(LegacyIdArea, InstallationLocksBothSegmentsOnce) {
  SimPlatform platform(WithStraps(0x03));
  EFI_EVENT event = nullptr;
  VOID* registration = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, LockLegacyRegionOnInstallNotify,
                             nullptr, &event),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->RegisterProtocolNotify(&gEfiLegacyRegionProtocolGuid, event, &registration),
            EFI_SUCCESS);
  platform.firmware().InstallProfileProtocol({"legacy-region", {}});
  // The second installation must not add another lock call.
  platform.firmware().InstallProfileProtocol({"legacy-region", {}});
  // A reference to the live log: the calls of the later hook run appear in it, taking it from 1
  // entry to 3.
  const auto& calls = platform.firmware().legacy_region()->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, sim::LegacyRegionCall::Kind::kLock);
  EXPECT_EQ(calls[0].start, 0xE0000u);
  // 0xE0000 + 0x20000 = 0x100000, so the range ends exactly at 1 MiB.
  EXPECT_EQ(calls[0].length, 0x20000u);
  EXPECT_TRUE(platform.machine().legacy_segments().IsLocked(0xE0000));
  // The ready-to-boot hook opens and closes only its own 64 bytes.
  ASSERT_EQ(UpdateLegacyIdArea(nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].kind, sim::LegacyRegionCall::Kind::kUnlock);
  EXPECT_EQ(calls[1].start, 0xFFFC0u);
  EXPECT_EQ(calls[1].length, 0x40u);
  EXPECT_EQ(calls[2].kind, sim::LegacyRegionCall::Kind::kLock);
  // No write was blocked, which shows that the hook unlocked before writing and locked only after
  // its last write.
  EXPECT_TRUE(platform.machine().legacy_segments().blocked_writes().records().empty());
  EXPECT_EQ(Read(platform, 0xFFFC0, 3), "K43");  // straps 0x03: bit 1, not bit 2
}

}  // namespace
