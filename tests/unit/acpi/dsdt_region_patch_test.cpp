// PatchDsdtNvsRegion on the simulated firmware's tables: the built-in DSDT as iasl compiled it
// (with decoys and a root prefix where a case asks), and hostile tables that must stay as they
// are.
#include <algorithm>
#include <cstring>

#include "acpi/acpi_hooks.h"
#include "acpi_fixture.h"
#include "core/hook_list.h"
#include "platform/efi_guids.h"
#include "profile/acpi_source.h"

namespace acpitest {
namespace {

using Bytes = std::vector<uint8_t>;

uint8_t ByteSum(const Bytes& t) {
  uint8_t sum = 0;
  for (uint8_t b : t) sum = static_cast<uint8_t>(sum + b);
  return sum;
}

// The offset of the region's space byte, after the declaration's "EXBU".
size_t DataStartOf(const Bytes& dsdt) {
  for (size_t i = 36; i + 7 <= dsdt.size(); ++i) {
    size_t name = i + 2 + (dsdt[i + 2] == 0x5C ? 1 : 0);
    if (dsdt[i] == 0x5B && dsdt[i + 1] == 0x80 && std::memcmp(&dsdt[name], "EXBU", 4) == 0) {
      return name + 4;
    }
  }
  return 0;
}

// A DSDT of the given body, its header's Length and checksum right.
Bytes DsdtWithBody(const Bytes& body) {
  Bytes t(36 + body.size(), 0);
  std::memcpy(t.data(), "DSDT", 4);
  const uint32_t length = static_cast<uint32_t>(t.size());
  std::memcpy(&t[4], &length, 4);
  t[8] = 2;
  std::copy(body.begin(), body.end(), t.begin() + 36);
  t[9] = static_cast<uint8_t>(0 - ByteSum(t));
  return t;
}

TEST(AcpiReadyHookList, HoldsThePatch) {
  EXPECT_EQ(AcpiReadyHookList[0], PatchDsdtNvsRegion);
  EXPECT_EQ(AcpiReadyHookList[1], nullptr);
}

TEST_F(AcpiTest, PatchWritesTheAreaAndItsLengthAndKeepsTheByteSumZero) {
  struct Case {
    const char* what;
    const char* acpi;  // the [acpi] keys of the case
  };
  const Case cases[] = {
      {"plain", ""},
      {"decoys before the declaration", "decoys = [\"string\", \"field\", \"root-name\"]"},
      {"root-prefixed declaration", "root_prefix = true"},
      {"both", "decoys = [\"field\", \"string\"]\nroot_prefix = true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine = profile::ParseProfile(std::string("include = \"default.toml\"\n[acpi]\n") + c.acpi,
                                    std::string(PD_SOURCE_DIR) + "/profiles/inline.toml");
    Start();
    UINT8* area = GetPlatformNvsArea();
    std::memset(area, 0x5A, PLATFORM_NVS_AREA_SIZE);  // what an earlier writer left

    const Bytes before = Dsdt();
    const size_t data = DataStartOf(before);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(PatchDsdtNvsRegion(nullptr, nullptr), EFI_SUCCESS);
    const Bytes after = Dsdt();

    EXPECT_EQ(Le32(&after[data + 2]), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(area)));
    EXPECT_EQ(after[data + 7] | after[data + 8] << 8, 0x1000);
    EXPECT_EQ(ByteSum(after), 0);
    // Only the 6 value bytes and the checksum differ.
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_LE(changed, 7u);
    for (size_t i = 0; i < PLATFORM_NVS_AREA_SIZE; ++i) ASSERT_EQ(area[i], 0) << i;

    std::vector<uint8_t> gnvs;
    ASSERT_TRUE(platform->ReadVariable(u"GNVS_PTR", gNvsPointerVariableGuid, &gnvs));
    EXPECT_EQ(Le32(gnvs.data()), Le32(&after[data + 2]));
  }
}

// A second signal finds the same declaration and writes the same values.
TEST_F(AcpiTest, RepeatedPatchWritesTheSameBytes) {
  Start();
  PatchDsdtNvsRegion(nullptr, nullptr);
  const Bytes first = Dsdt();
  EXPECT_EQ(PatchDsdtNvsRegion(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Dsdt(), first);
}

// Tables the patch must leave exactly as they are, with the status it reports.
TEST_F(AcpiTest, HostileOrMissingDeclarationsLeaveTheDsdtUntouched) {
  const Bytes region = {0x5B, 0x80, 'E', 'X', 'B', 'U', 0x00};
  struct Case {
    const char* what;
    Bytes dsdt;
    EFI_STATUS status;
  };
  auto with = [&](Bytes tail) {
    Bytes body = region;
    body.insert(body.end(), tail.begin(), tail.end());
    return DsdtWithBody(body);
  };
  Bytes short_length = DsdtWithBody({});
  short_length[4] = 20;                                          // Length shorter than the header
  Bytes cut_declaration = with({0x0C, 1, 2, 3, 4, 0x0B, 0x00});  // one length byte short
  Bytes wrong_signature = with({0x0C, 1, 2, 3, 4, 0x0B, 0x00, 0x10});
  std::memcpy(wrong_signature.data(), "SSDT", 4);
  const Case cases[] = {
      {"offset Zero, length WordConst", with({0x00, 0x0B, 0x00, 0x10}), EFI_UNSUPPORTED},
      {"offset ByteConst", with({0x0A, 0x10, 0x0B, 0x00, 0x10}), EFI_UNSUPPORTED},
      {"offset QWordConst", with({0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 0x0B, 0x00, 0x10}),
       EFI_UNSUPPORTED},
      {"length DWordConst", with({0x0C, 1, 2, 3, 4, 0x0C, 0x00, 0x10, 0, 0}), EFI_UNSUPPORTED},
      {"declaration cut by the table's end", cut_declaration, EFI_UNSUPPORTED},
      {"name at the very end", DsdtWithBody({0x5B, 0x80, 'E', 'X', 'B', 'U'}), EFI_UNSUPPORTED},
      {"no region", DsdtWithBody({0x08, 'E', 'X', 'B', 'U', 0x00}), EFI_NOT_FOUND},
      {"Length shorter than the header", short_length, EFI_NOT_FOUND},
      {"not a DSDT", wrong_signature, EFI_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine.acpi.dsdt = c.dsdt;
    Start();
    EXPECT_EQ(PatchDsdtNvsRegion(nullptr, nullptr), c.status);
    EXPECT_EQ(Dsdt(), c.dsdt);
  }
}

// The built-in DSDT's own text without the region: the area is cleared and unpublished in ACPI,
// "GNVS_PTR" still holds its address.
TEST_F(AcpiTest, DsdtWithoutTheRegionLeavesTheClearedAreaUnpublished) {
  machine.acpi.dsdt = profile::CompileAsl(
      "DefinitionBlock (\"\", \"DSDT\", 2, \"NBOOK\", \"K46DSDT\", 1) { Name (EXBX, \"EXBU\") }",
      "test DSDT");
  Start();
  std::memset(GetPlatformNvsArea(), 0xFF, PLATFORM_NVS_AREA_SIZE);
  const Bytes before = Dsdt();
  EXPECT_EQ(PatchDsdtNvsRegion(nullptr, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Dsdt(), before);
  EXPECT_EQ(GetPlatformNvsArea()[0], 0);
  std::vector<uint8_t> gnvs;
  EXPECT_TRUE(platform->ReadVariable(u"GNVS_PTR", gNvsPointerVariableGuid, &gnvs));
}

TEST_F(AcpiTest, WithoutTheSupportProtocolOnlyTheAreaIsCleared) {
  Start(/*support=*/false);
  std::memset(GetPlatformNvsArea(), 0xFF, PLATFORM_NVS_AREA_SIZE);
  const Bytes before = Dsdt();
  EXPECT_EQ(PatchDsdtNvsRegion(nullptr, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Dsdt(), before);
  EXPECT_EQ(GetPlatformNvsArea()[PLATFORM_NVS_AREA_SIZE - 1], 0);
}

// The DSDT address comes from the first FADT listed that is long enough to hold the field.
TEST_F(AcpiTest, DsdtAddressComesFromTheFirstFadtThatHoldsIt) {
  struct Case {
    const char* what;
    std::vector<profile::AcpiFadt> fadts;
    std::vector<std::string> tables;
    bool found;
  };
  const profile::AcpiFadt too_short{40, 0x1C, 0, 0};
  const profile::AcpiFadt legacy{116, 2, 1, 0};
  const Case cases[] = {
      {"no FADT", {}, {"facs1", "dsdt"}, false},
      {"only an FADT too short for the field", {too_short}, {"fadt1", "dsdt"}, false},
      {"a short one, then a good one", {too_short, legacy}, {"fadt1", "fadt2", "dsdt"}, true},
      {"FADT after a gap", {legacy}, {"dsdt", "gap", "fadt1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine.acpi.fadts = c.fadts;
    machine.acpi.tables = c.tables;
    Start();
    const Bytes before = Dsdt();
    EXPECT_EQ(PatchDsdtNvsRegion(nullptr, nullptr), EFI_SUCCESS);
    EXPECT_EQ(FindDsdtAddress() != 0, c.found);
    EXPECT_EQ(Dsdt() != before, c.found);
  }
}

}  // namespace
}  // namespace acpitest
