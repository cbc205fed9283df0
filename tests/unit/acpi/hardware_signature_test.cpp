// The configuration digest and its addition to the FACS copies the FADTs name.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "acpi/acpi_hooks.h"
#include "acpi/configuration_digest.h"
#include "acpi/hardware_signature.h"
#include "acpi_fixture.h"
#include "core/hook_list.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace acpitest {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::MakeVariable;

// Twenty-one characters without a terminator: the 9 of "K47 R8M52" run straight into the 12 of
// "Wisp 1.3F.46".
const std::string kStrings = "K47 R8M52Wisp 1.3F.46";
// Two texts joined without a separator, 16 and 20 characters, so they fill the 36 bytes from
// offset 21.
const std::string kPlaceholders = "DummySATAHDDInfoDummyThunderboltInfo";

class DigestTest : public AcpiTest {
 protected:
  // Changes the profile and not the firmware already running, so a test calls Start() afterwards.
  // Empty data removes the variable. An existing entry is matched by name alone; the GUID counts
  // just for the new one.
  void SetVariable(const std::u16string& name, const EFI_GUID& guid, Bytes data) {
    std::erase_if(machine.variables, [&](const profile::Variable& v) { return v.name == name; });
    if (!data.empty()) machine.variables.push_back(MakeVariable(name, guid, 0x7, std::move(data)));
  }
  // Works on the platform that Start() made, so it has to follow Start().
  void WithPlatformData() { platform->firmware().InstallProfileProtocol({"platform-data", {}}); }

  Bytes Digest() {
    // The 0xEE fill makes bytes the builder skips visible: a zero found in the tail was written by
    // the builder and not left over from here.
    Bytes digest(CONFIG_DIGEST_SIZE, 0xEE);
    BuildConfigurationDigest(digest.data());
    return digest;
  }
  std::string Text(const Bytes& d, size_t from, size_t n) {
    return std::string(d.begin() + from, d.begin() + from + n);
  }
  // Works out the expected value from the profile's data, so it holds for the running firmware as
  // long as the profile has not changed since Start(). Without "Setup" the result is 0.
  uint32_t SetupCrc() {
    for (const profile::Variable& v : machine.variables) {
      if (v.name == u"Setup") return crc32(0, v.data.data(), v.data.size());
    }
    return 0;
  }
  Bytes Variable(const std::u16string& name) {
    for (const profile::Variable& v : machine.variables) {
      if (v.name == name) return v.data;
    }
    return {};
  }
};

// Every item present: strings 0-20, placeholders 21-56, the Setup CRC 57-60, "QVSetupData"
// 61-162, the key flag 163, the platform data 164-272, zeros after.
TEST_F(DigestTest, EveryItemInItsPlace) {
  Start();
  WithPlatformData();
  const Bytes d = Digest();
  EXPECT_EQ(Text(d, 0, 21), kStrings);
  EXPECT_EQ(Text(d, 21, 36), kPlaceholders);
  EXPECT_EQ(Le32(&d[57]), SetupCrc());
  const Bytes oem = Variable(u"QVSetupData");
  ASSERT_EQ(oem.size(), 102u);
  EXPECT_TRUE(std::equal(oem.begin(), oem.end(), d.begin() + 61));
  EXPECT_EQ(d[163], '1');
  const Bytes& data = machine.acpi.platform_data;
  EXPECT_TRUE(std::equal(data.begin(), data.end(), d.begin() + 164));
  EXPECT_TRUE(std::all_of(d.begin() + 273, d.end(), [](uint8_t b) { return b == 0; }));
  // The CRC runs over the whole buffer, zero tail included, not just over the bytes in use.
  EXPECT_EQ(ComputeConfigurationDigest(), crc32(0, d.data(), d.size()));
}

// Missing items take no room: what follows them moves forward.
TEST_F(DigestTest, MissingItemsMoveTheLaterOnesForward) {
  struct Case {
    const char* what;
    bool setup;
    size_t oem_size;  // 0: no "QVSetupData"
    bool pk;
    bool platform_data;
    size_t flag_at;
    size_t length;  // bytes before the zero fill
  };
  // With everything present the flag is at 163 and the data ends at 273. A 50-byte "QVSetupData"
  // puts the flag at 61 + 50 = 111 and the end at 111 + 1 + 109 = 221. One of 103 bytes is dropped
  // whole, not cut to 102, so the flag moves to 61. Without "Setup" its 4 CRC bytes go, giving 159
  // and 269. A missing "PK" moves nothing, because the flag byte is then '0'.
  const Case cases[] = {
      {"no platform data protocol", true, 102, true, false, 163, 164},
      {"QVSetupData of 50 bytes", true, 50, true, true, 111, 221},
      {"no QVSetupData", true, 0, true, true, 61, 171},
      {"QVSetupData larger than 102 bytes", true, 103, true, true, 61, 171},
      {"no Setup", false, 102, true, true, 159, 269},
      {"no PK", true, 102, false, true, 163, 273},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the default profile, or the variables removed by earlier cases would stay missing.
    machine = profile::DefaultProfile();
    if (!c.setup) SetVariable(u"Setup", gSetupVariableGuid, {});
    // A size of 0 gives empty data, which removes the variable.
    SetVariable(u"QVSetupData", gOemVariableGuid, Bytes(c.oem_size, 0x42));
    if (!c.pk) SetVariable(u"PK", gEfiGlobalVariableGuid, {});
    Start();
    if (c.platform_data) WithPlatformData();
    const Bytes d = Digest();
    EXPECT_EQ(d[c.flag_at], c.pk ? '1' : '0');
    if (c.platform_data) {
      EXPECT_EQ(d[c.flag_at + 1], machine.acpi.platform_data[0]);
    }
    // A nonzero byte just before the zero fill pins the length from below; the next check pins it
    // from above. Without platform data this byte is the flag itself.
    EXPECT_NE(d[c.length - 1], 0);
    EXPECT_TRUE(std::all_of(d.begin() + c.length, d.end(), [](uint8_t b) { return b == 0; }));
  }
}

// Deleting "PK" turns byte 163 from '1' to '0' and so changes the CRC.
TEST_F(DigestTest, DeletingThePlatformKeyChangesByte163AndTheSignature) {
  Start();
  const Bytes with = Digest();
  const uint32_t crc_with = ComputeConfigurationDigest();
  SetVariable(u"PK", gEfiGlobalVariableGuid, {});
  // The removal reaches the firmware through this restart.
  Start();
  const Bytes without = Digest();
  EXPECT_EQ(with[163], '1');
  EXPECT_EQ(without[163], '0');
  for (size_t i = 0; i < with.size(); ++i) {
    if (i != 163) {
      ASSERT_EQ(with[i], without[i]) << i;
    }
  }
  EXPECT_NE(ComputeConfigurationDigest(), crc_with);
}

// In each FADT the first number is its length and the second the kind it is reported as. The last
// two tell which FACS copy FIRMWARE_CTRL and X_FIRMWARE_CTRL point at, counted from 1, with 0 for
// no address. "fadt1" in the table list stands for the first FADT. The check loop indexes
// times_added by copy, so it needs one entry for each.
struct WalkCase {
  const char* what;
  std::vector<profile::AcpiFadt> fadts;
  std::vector<std::string> tables;
  size_t facs_copies;
  std::vector<uint32_t> times_added;  // per FACS copy
};

// Which FACS copies receive the digest, and how often.
TEST_F(AcpiTest, EachFacsReferenceAddsTheDigestOnce) {
  using F = profile::AcpiFadt;
  // A pointer value that is not 0 but leads to memory holding no FACS.
  const int nothing = F::kFacsNothing;
  const WalkCase cases[] = {
      {"1.0b and newer FADT share one FACS through FIRMWARE_CTRL",
       {F{116, 2, 1, 0}, F{244, 0x1C, 1, 0}},
       {"fadt1", "fadt2", "facs1", "dsdt"},
       1,
       {2}},
      {"newer FADT with FIRMWARE_CTRL and X_FIRMWARE_CTRL at two copies",
       {F{244, 0x1C, 1, 2}},
       {"fadt1", "facs1", "facs2", "dsdt"},
       2,
       {1, 1}},
      {"both pointer fields of one FADT at one FACS", {F{244, 0x1C, 1, 1}}, {"fadt1"}, 1, {2}},
      {"the walk stops at a gap",
       {F{116, 2, 1, 0}, F{244, 0x1C, 0, 2}},
       {"fadt1", "gap", "fadt2"},
       2,
       {1, 0}},
      {"a later FADT of the same kind replaces the earlier one",
       {F{244, 0x1C, 1, 0}, F{244, 0x1C, 2, 0}},
       {"fadt1", "fadt2"},
       2,
       {0, 1}},
      {"a 1.0b-sized FADT reported as newer has no X_FIRMWARE_CTRL",
       {F{116, 0x1C, 0, 1}},
       {"fadt1"},
       1,
       {0}},
      {"an FADT too short for FIRMWARE_CTRL", {F{38, 2, 1, 0}}, {"fadt1"}, 1, {0}},
      {"FACS addresses of 0 and of memory without a FACS",
       {F{244, 0x1C, 0, nothing}},
       {"fadt1", "facs1"},
       1,
       {0}},
      {"no FADT", {}, {"facs1", "dsdt"}, 1, {0}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    machine.acpi.fadts = c.fadts;
    machine.acpi.tables = c.tables;
    // A nonzero start value tells adding from overwriting: a copy named twice must end at
    // 0x11111111 + 2 * digest, modulo 2^32, and one not named must keep 0x11111111.
    machine.acpi.facs.assign(c.facs_copies, 0x11111111);
    Start();
    const uint32_t digest = ComputeConfigurationDigest();
    EFI_EVENT event = nullptr;
    // A real event is passed because the handler closes the event it is given; the handler is then
    // called directly, without a signal.
    ASSERT_EQ(
        gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, UpdateHardwareSignature, nullptr, &event),
        EFI_SUCCESS);
    UpdateHardwareSignature(event, nullptr);
    for (size_t i = 0; i < c.facs_copies; ++i) {
      EXPECT_EQ(FacsSignature(i), 0x11111111u + c.times_added[i] * digest) << "FACS " << i + 1;
    }
    // The event created above is the newest one, so back() finds it. It must be closed even in
    // cases where no FACS was changed.
    EXPECT_TRUE(platform->firmware().events().back().closed);
  }
}

TEST_F(AcpiTest, WithoutTheSupportProtocolTheEventClosesAndNothingChanges) {
  Start(/*support=*/false);
  EFI_EVENT event = nullptr;
  gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, UpdateHardwareSignature, nullptr, &event);
  UpdateHardwareSignature(event, nullptr);
  // The default profile's FACS signature starts at 0, so 0 means that nothing was added.
  EXPECT_EQ(FacsSignature(0), 0u);
  EXPECT_TRUE(platform->firmware().events().back().closed);
}

// Armed at start-up, run by the trigger's installation, once: a second installation finds the
// event closed. A trigger installed before the arming is not seen.
TEST_F(AcpiTest, TheTriggerRunsTheUpdateOnce) {
  EXPECT_EQ(InitHookList[3], RegisterHardwareSignatureUpdate);
  Start();
  ASSERT_EQ(RegisterHardwareSignatureUpdate(nullptr, nullptr), EFI_SUCCESS);
  // Taken before the trigger, so that the expected sum does not depend on anything the update
  // does.
  const uint32_t digest = ComputeConfigurationDigest();
  platform->firmware().InstallProtocol(gHardwareSignatureTriggerGuid, nullptr);
  // If the event were still open, this installation would add the digest twice more and give 4 *
  // digest.
  platform->firmware().InstallProtocol(gHardwareSignatureTriggerGuid, nullptr);
  EXPECT_EQ(FacsSignature(0), 2 * digest);  // the default FADTs name the FACS twice

  // The restart brings a signature of 0 and no armed event, ready for the reverse order.
  Start();
  platform->firmware().InstallProtocol(gHardwareSignatureTriggerGuid, nullptr);
  RegisterHardwareSignatureUpdate(nullptr, nullptr);
  EXPECT_EQ(FacsSignature(0), 0u);
}

TEST_F(AcpiTest, FailedEventCreationArmsNothing) {
  // Set before Start() because the fault is part of the profile the firmware is built from.
  machine.faults.fail_create_event = 1;
  Start();
  EXPECT_EQ(RegisterHardwareSignatureUpdate(nullptr, nullptr), EFI_OUT_OF_RESOURCES);
  // Installing the trigger shows that no half-made registration is left to run the update.
  platform->firmware().InstallProtocol(gHardwareSignatureTriggerGuid, nullptr);
  EXPECT_EQ(FacsSignature(0), 0u);
}

}  // namespace
}  // namespace acpitest
