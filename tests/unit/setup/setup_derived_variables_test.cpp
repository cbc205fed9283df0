// "NetworkStackVar" from "Setup" byte 93, and the setup marker protocol from byte 92.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "setup/setup_hooks.h"
#include "unit/setup/setup_fixture.h"

using namespace testing_support;

namespace {

// Checks two hooks that derive something from "Setup": one copies two bits of byte 93 into
// "NetworkStackVar", the other installs a marker protocol when byte 92 is not zero. Each test
// stores the variables it needs, builds the platform, runs the hook, and then reads the variable
// back or counts the handles that carry the marker. The last test runs the CMOS request hook
// first, as byte 92 may change during the same boot. The stored sample has values other than 0 and
// 1 in all six bytes, so overwritten and preserved bytes can be told apart.
const std::vector<uint8_t> kStored = {9, 9, 9, 0xA, 0xB, 0xC};

// An empty optional leaves that variable out of the profile altogether.
profile::Profile NetworkProfile(std::optional<uint8_t> byte93,
                                std::optional<std::vector<uint8_t>> stored) {
  profile::Profile profile;
  if (byte93) {
    std::vector<uint8_t> setup = PatternSetup();
    setup[93] = *byte93;
    AddSetup(profile, setup);
  }
  if (stored) {
    profile.variables.push_back(
        MakeVariable(u"NetworkStackVar", gNetworkStackVarGuid, 0x7, *stored));
  }
  return profile;
}

struct NetworkCase {
  uint8_t byte93;
  std::optional<std::vector<uint8_t>> stored;
  std::vector<uint8_t> expected;
};

TEST(SyncNetworkStackVar, WritesBits0And1OfByte93) {
  // Byte 0 becomes 1, byte 1 takes bit 0 and byte 2 takes bit 1, so 0x02 gives {1, 0, 1}. The
  // upper six bits are ignored: 0xFC gives the same as 0x00. Bytes 3 to 5 keep their stored
  // values, and a missing or shorter variable is filled up with zeros to six bytes, so {5, 5, 5,
  // 7} ends in 7, 0, 0.
  const NetworkCase cases[] = {
      {0x03, kStored, {1, 1, 1, 0xA, 0xB, 0xC}},
      {0x02, kStored, {1, 0, 1, 0xA, 0xB, 0xC}},
      {0x00, kStored, {1, 0, 0, 0xA, 0xB, 0xC}},
      {0xFC, kStored, {1, 0, 0, 0xA, 0xB, 0xC}},
      {0xFD, kStored, {1, 1, 0, 0xA, 0xB, 0xC}},
      {0x03, std::nullopt, {1, 1, 1, 0, 0, 0}},
      {0x01, std::nullopt, {1, 1, 0, 0, 0, 0}},
      {0x02, std::vector<uint8_t>{5, 5, 5, 7}, {1, 0, 1, 7, 0, 0}},
  };
  for (const NetworkCase& c : cases) {
    SimPlatform platform(NetworkProfile(c.byte93, c.stored));
    EXPECT_EQ(SyncNetworkStackVar(nullptr, nullptr), EFI_SUCCESS);
    std::vector<uint8_t> data;
    uint32_t attributes = 0;
    ASSERT_TRUE(
        platform.ReadVariable(u"NetworkStackVar", gNetworkStackVarGuid, &data, &attributes));
    EXPECT_EQ(data, c.expected) << "byte 93 = " << int(c.byte93);
    EXPECT_EQ(attributes, 0x7u);
  }
}

struct SkippedCase {
  const char* name;
  std::optional<std::vector<uint8_t>> setup;
  std::optional<std::vector<uint8_t>> stored;
  EFI_STATUS status;
};

// Nothing is written from a read that did not happen: the stored variable (or its absence)
// stays as it was.
TEST(SyncNetworkStackVar, WritesNothingFromAnUnreadVariable) {
  // The sizes sit at the limits: 416 is one byte too many for the read, and 93 bytes end at offset
  // 92, just before the option. A "Setup" that is present but too short reports the same status as
  // a missing one.
  const SkippedCase cases[] = {
      {"Setup missing", std::nullopt, kStored, EFI_NOT_FOUND},
      {"Setup missing, no stored variable", std::nullopt, std::nullopt, EFI_NOT_FOUND},
      {"Setup larger than 415 bytes", PatternSetup(416), kStored, EFI_BUFFER_TOO_SMALL},
      {"Setup without byte 93", PatternSetup(93), kStored, EFI_NOT_FOUND},
      {"stored variable larger than 6 bytes", PatternSetup(), std::vector<uint8_t>(8, 0x33),
       EFI_BUFFER_TOO_SMALL},
  };
  for (const SkippedCase& c : cases) {
    profile::Profile profile;
    if (c.setup) AddSetup(profile, *c.setup);
    if (c.stored) {
      profile.variables.push_back(
          MakeVariable(u"NetworkStackVar", gNetworkStackVarGuid, 0x7, *c.stored));
    }
    SimPlatform platform(profile);
    EXPECT_EQ(SyncNetworkStackVar(nullptr, nullptr), c.status) << c.name;
    EXPECT_EQ(platform.WritesTo(u"NetworkStackVar"), 0u) << c.name;
    std::vector<uint8_t> data;
    // Comparing with has_value() also catches a variable created where there was none.
    EXPECT_EQ(platform.ReadVariable(u"NetworkStackVar", gNetworkStackVarGuid, &data),
              c.stored.has_value())
        << c.name;
    if (c.stored) {
      EXPECT_EQ(data, *c.stored) << c.name;
    }
  }
}

// Counts handles instead of asking whether the protocol exists, so a marker installed twice would
// show as 2.
size_t MarkerCount(SimPlatform& platform) {
  std::vector<EFI_HANDLE> handles;
  platform.firmware().protocols().FindHandles(ByProtocol, &gSetupMarkerProtocolGuid, nullptr,
                                              handles);
  return handles.size();
}

struct MarkerCase {
  const char* name;
  std::optional<std::vector<uint8_t>> setup;
  EFI_STATUS status;
  size_t markers;
};

std::vector<uint8_t> SetupWithByte92(uint8_t value) {
  std::vector<uint8_t> setup = PatternSetup();
  setup[92] = value;
  return setup;
}

TEST(InstallSetupMarkerProtocol, OneMarkerWhenByte92IsSet) {
  // Any value other than 0 counts as set, not just bit 0: 0x80 installs the marker too. When
  // "Setup" cannot be read or ends before byte 92, no marker appears and the status tells why.
  const MarkerCase cases[] = {
      {"byte 92 zero", SetupWithByte92(0), EFI_SUCCESS, 0},
      {"byte 92 one", SetupWithByte92(1), EFI_SUCCESS, 1},
      {"byte 92 0x80", SetupWithByte92(0x80), EFI_SUCCESS, 1},
      {"Setup missing", std::nullopt, EFI_NOT_FOUND, 0},
      {"Setup larger than 415 bytes", PatternSetup(500), EFI_BUFFER_TOO_SMALL, 0},
      {"Setup without byte 92", PatternSetup(92), EFI_NOT_FOUND, 0},
  };
  for (const MarkerCase& c : cases) {
    profile::Profile profile;
    if (c.setup) AddSetup(profile, *c.setup);
    SimPlatform platform(profile);
    EXPECT_EQ(InstallSetupMarkerProtocol(nullptr, nullptr), c.status) << c.name;
    EXPECT_EQ(MarkerCount(platform), c.markers) << c.name;
    if (c.markers == 1) {
      // Starts as a non-null value so that the null expected below must have been stored by
      // HandleProtocol. The marker has no interface behind it; its presence is the whole message.
      void* interface = reinterpret_cast<void*>(1);
      std::vector<EFI_HANDLE> handles;
      platform.firmware().protocols().FindHandles(ByProtocol, &gSetupMarkerProtocolGuid, nullptr,
                                                  handles);
      ASSERT_EQ(platform.firmware().protocols().HandleProtocol(handles[0], gSetupMarkerProtocolGuid,
                                                               &interface),
                EFI_SUCCESS);
      EXPECT_EQ(interface, nullptr) << c.name;
    }
  }
}

// "Setup" starts with byte 92 at 0. The EC flag with state 0x55 and kind 1 makes the request hook
// set it to 1, and the marker hook then reads the new value. In the opposite order the marker hook
// would still see 0 and install nothing.
TEST(InstallSetupMarkerProtocol, ARequestAppliedInTheSameBootCounts) {
  profile::Profile profile;
  profile.ec.ram[0xF9] = 0x01;
  profile.cmos[0xD5] = 0x55;
  profile.cmos[0xD6] = 0x01;
  AddSetup(profile, SetupWithByte92(0));
  SimPlatform platform(profile);
  HandleCmosRequestFlags(nullptr, nullptr);
  InstallSetupMarkerProtocol(nullptr, nullptr);
  EXPECT_EQ(MarkerCount(platform), 1u);
}

}  // namespace
