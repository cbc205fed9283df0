// Configuration-table lookup through a given system table and through gST.
#include <gtest/gtest.h>

#include "lib/hob.h"
#include "platform/firmware.h"

namespace {

// Looks up configuration-table entries by GUID, in a table passed in and in the one gST points at.
// The fixture builds three entries, the last two under the same GUID, points gST at them for one
// test and puts the old pointer back afterwards. Each entry's value is the address of a different
// global, so a result shows which entry matched. The last test checks the GUID comparison by
// itself.
const EFI_GUID kHobList = {
    0x7739F24C, 0x93D7, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
const EFI_GUID kAcpi = {
    0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
// Differs from kHobList in the last byte alone, so a comparison that stopped early would find an
// entry.
const EFI_GUID kMissing = {
    0x7739F24C, 0x93D7, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4E}};

int gFirstTable, gSecondTable, gDuplicate;

class ConfigurationTableTest : public testing::Test {
 protected:
  void SetUp() override {
    Entries_[0] = {kAcpi, &gFirstTable};
    Entries_[1] = {kHobList, &gSecondTable};
    Entries_[2] = {kHobList, &gDuplicate};
    Table_ = {};
    Table_.NumberOfTableEntries = 3;
    Table_.ConfigurationTable = Entries_;
    Saved_ = gST;
    gST = &Table_;
  }
  void TearDown() override { gST = Saved_; }

  EFI_CONFIGURATION_TABLE Entries_[3];
  EFI_SYSTEM_TABLE Table_;
  EFI_SYSTEM_TABLE* Saved_ = nullptr;
};

TEST_F(ConfigurationTableTest, LookupReturnsTheFirstMatch) {
  EXPECT_EQ(LookupConfigurationTable(&Table_, &kAcpi), &gFirstTable);
  EXPECT_EQ(LookupConfigurationTable(&Table_, &kHobList), &gSecondTable);
  EXPECT_EQ(LookupConfigurationTable(&Table_, &kMissing), nullptr);
}

TEST_F(ConfigurationTableTest, LookupSearchesOnlyTheCountedEntries) {
  // Entries_ keeps all three entries, so a search that ignored the count would find kHobList at
  // index 1.
  Table_.NumberOfTableEntries = 1;
  EXPECT_EQ(LookupConfigurationTable(&Table_, &kHobList), nullptr);
  Table_.NumberOfTableEntries = 0;
  EXPECT_EQ(LookupConfigurationTable(&Table_, &kAcpi), nullptr);
  EXPECT_EQ(LookupConfigurationTable(nullptr, &kAcpi), nullptr);
}

TEST_F(ConfigurationTableTest, SystemTableLookupStoresTheResultEitherWay) {
  VOID* Found = nullptr;
  EXPECT_EQ(GetSystemConfigurationTable(&kHobList, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &gSecondTable);
  // Starts non-null, so the null check below proves that a miss overwrites the caller's pointer.
  VOID* Missing = &gFirstTable;
  EXPECT_EQ(GetSystemConfigurationTable(&kMissing, &Missing), EFI_NOT_FOUND);
  EXPECT_EQ(Missing, nullptr);
  EXPECT_EQ(GetSystemConfigurationTable(&kHobList, nullptr), EFI_INVALID_PARAMETER);
  gST = nullptr;
  Missing = &gFirstTable;
  EXPECT_EQ(GetSystemConfigurationTable(&kHobList, &Missing), EFI_NOT_FOUND);
  EXPECT_EQ(Missing, nullptr);
}

TEST(CompareGuid, AllSixteenBytesCount) {
  EFI_GUID Copy = kHobList;
  EXPECT_TRUE(CompareGuid(&Copy, &kHobList));
  for (size_t Byte = 0; Byte < sizeof(EFI_GUID); Byte++) {
    EFI_GUID Changed = kHobList;
    // Flips one bit in a fresh copy each time, so only this byte can cause the mismatch.
    reinterpret_cast<UINT8*>(&Changed)[Byte] ^= 0x01;
    EXPECT_FALSE(CompareGuid(&Changed, &kHobList)) << Byte;
  }
}

}  // namespace
