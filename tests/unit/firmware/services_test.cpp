// Pool, CRC-32, memory services, configuration tables and the HOB list.
#include <algorithm>
#include <cstring>

#include "firmware/hob_list.h"
#include "firmware_fixture.h"

namespace fwtest {
namespace {

using ServicesTest = FirmwareTest;

// The digits 1 to 9 are the customary check input for CRC-32 and 0xCBF43926 is its known result. A
// length of zero is refused just like a null pointer.
TEST_F(ServicesTest, Crc32IsTheIeeeOne) {
  UINT32 crc = 0;
  ASSERT_EQ(bs->CalculateCrc32("123456789", 9, &crc), EFI_SUCCESS);
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(bs->CalculateCrc32(nullptr, 9, &crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CalculateCrc32("1", 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CalculateCrc32("1", 0, &crc), EFI_INVALID_PARAMETER);
}

TEST_F(ServicesTest, TableHeadersCarryTheirCrc) {
  // The stored CRC covers HeaderSize bytes of the table with the CRC field itself taken as zero.
  // The sum is therefore made over a byte copy with those four bytes cleared, which leaves the
  // live table untouched.
  for (EFI_TABLE_HEADER* h : {&st->Hdr, &bs->Hdr, &rt->Hdr}) {
    EFI_TABLE_HEADER copy = *h;
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(h),
                               reinterpret_cast<uint8_t*>(h) + h->HeaderSize);
    std::memset(bytes.data() + offsetof(EFI_TABLE_HEADER, CRC32), 0, 4);
    UINT32 crc = 0;
    bs->CalculateCrc32(bytes.data(), bytes.size(), &crc);
    EXPECT_EQ(crc, copy.CRC32);
  }
  EXPECT_EQ(st->Hdr.Signature, EFI_SYSTEM_TABLE_SIGNATURE);
}

TEST_F(ServicesTest, CopyMemOverlapsAndSetMemFills) {
  char text[] = "abcdef";
  // Source and destination share three bytes. A plain forward byte copy would carry the first
  // letter along and give "aaaaaf"; an overlap-aware copy gives "aabcdf".
  bs->CopyMem(text + 1, text, 4);
  EXPECT_STREQ(text, "aabcdf");
  // The size comes before the fill value here, the reverse of memset.
  bs->SetMem(text, 3, 'z');
  EXPECT_STREQ(text, "zzzcdf");
}

TEST_F(ServicesTest, PoolTracksTypeSizeAndOwner) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 100, &a), EFI_SUCCESS);
  ASSERT_EQ(bs->AllocatePool(EfiACPIMemoryNVS, 4096, &b), EFI_SUCCESS);
  // The blocks are listed in the order of allocation, so index 0 is the first request and index 1
  // the second.
  auto blocks = fw->OutstandingPool();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].address, a);
  EXPECT_EQ(blocks[0].size, 100u);
  EXPECT_EQ(blocks[1].type, EfiACPIMemoryNVS);
  EXPECT_NE(blocks[0].owner, nullptr);
  // Adding the block's size checks that its end, and not just its start, lies below 4 GiB.
  EXPECT_LT(reinterpret_cast<uintptr_t>(b) + 4096, 1ull << 32) << "ACPI NVS below 4 GiB";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(a)[0], sim::Pool::kFreshFill) << "pool is not zeroed";
  EXPECT_EQ(bs->FreePool(a), EFI_SUCCESS);
  EXPECT_EQ(bs->FreePool(a), EFI_INVALID_PARAMETER) << "double free";
  int local = 0;
  EXPECT_EQ(bs->FreePool(&local), EFI_INVALID_PARAMETER);
  // Both refused frees were recorded in order: the double free first, then the address of the
  // local. Neither touched the second block, which is still outstanding.
  ASSERT_EQ(fw->bad_frees().size(), 2u);
  EXPECT_EQ(fw->bad_frees()[1].address, &local);
  EXPECT_EQ(fw->OutstandingPool().size(), 1u);
  EXPECT_EQ(bs->FreePool(b), EFI_SUCCESS);
}

TEST_F(ServicesTest, PoolRefusesBadTypesAndFailsOnRequest) {
  void* p = nullptr;
  // Type 7 is EfiConventionalMemory, which stands for free memory and so cannot be asked for.
  // 0x6FFFFFFF is the last value before the range UEFI leaves to OEMs, while 0x80000001 below lies
  // in the range for operating system loaders.
  for (uint32_t type : {7u, 14u, 15u, 0x6FFFFFFFu}) {
    EXPECT_EQ(bs->AllocatePool(static_cast<EFI_MEMORY_TYPE>(type), 8, &p), EFI_INVALID_PARAMETER)
        << type;
  }
  EXPECT_EQ(bs->AllocatePool(EfiBootServicesData, 8, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->AllocatePool(static_cast<EFI_MEMORY_TYPE>(0x80000001u), 8, &p), EFI_SUCCESS)
      << "operating-system range";
  bs->FreePool(p);
  EXPECT_EQ(bs->AllocatePool(EfiBootServicesData, sim::Pool::kMaxBlock + 1, &p),
            EFI_OUT_OF_RESOURCES);
  // Counting starts when the fault is armed: the allocations above do not count, the next one
  // succeeds and the one after it fails.
  fw->faults().FailNth(sim::Faults::kAllocation, 2);
  EXPECT_EQ(bs->AllocatePool(EfiBootServicesData, 8, &p), EFI_SUCCESS);
  bs->FreePool(p);
  EXPECT_EQ(bs->AllocatePool(EfiBootServicesData, 8, &p), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(fw->OutstandingPool().size(), 0u);
}

TEST(LowArenaTest, FirstFitReusesAndMergesFreedSpace) {
  // Sizes are rounded up to 16, so each request for 1000 bytes takes 1008. Three take 3024 of the
  // 4096 bytes, and the 1072 left cannot hold 2000. Freeing the first two gives 2016 bytes in a
  // row, enough for 2000 only if the neighbours are merged.
  sim::LowArena arena(4096);
  void* a = arena.Allocate(1000);
  void* b = arena.Allocate(1000);
  void* c = arena.Allocate(1000);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(arena.Allocate(2000), nullptr) << "full";
  EXPECT_TRUE(arena.Free(a));
  EXPECT_TRUE(arena.Free(b));
  EXPECT_FALSE(arena.Free(b)) << "twice";
  // Only the exact start of a live block is accepted, even when the address is well aligned.
  EXPECT_FALSE(arena.Free(static_cast<uint8_t*>(c) + 16)) << "inside a block";
  void* merged = arena.Allocate(2000);
  EXPECT_EQ(merged, a) << "the two freed neighbours form one block";
  EXPECT_EQ(arena.bytes_in_use(), 2000u + 1008u);
}

// Arenas are kept from one boot to the next: the next one hands out the same addresses as the last
// (those firmware tables report) and its blocks read zero, as in a fresh mapping.
TEST(LowArenaTest, NextArenaHasTheSameAddressesAndZeroedBytes) {
  void* first = nullptr;
  void* second = nullptr;
  {
    sim::LowArena arena;
    first = arena.Allocate(100);
    second = arena.Allocate(5000);
    ASSERT_NE(second, nullptr);
    std::memset(first, 0xAB, 100);
    std::memset(second, 0xCD, 5000);
    // The second block is deliberately left allocated: the next arena must start empty and zeroed
    // whether or not its predecessor's blocks were freed.
    EXPECT_TRUE(arena.Free(first));
  }
  sim::LowArena arena;
  EXPECT_EQ(arena.bytes_in_use(), 0u);
  auto* a = static_cast<uint8_t*>(arena.Allocate(100));
  auto* b = static_cast<uint8_t*>(arena.Allocate(5000));
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, second);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(std::all_of(a, a + 100, [](uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(b, b + 5000, [](uint8_t v) { return v == 0; }));
}

#if defined(__SANITIZE_ADDRESS__)
// A kept arena still reports a read past a block's end, and a pointer into the last arena.
TEST(LowArenaDeathTest, KeptArenaStillReportsBadReads) {
  // Volatile keeps the compiler from dropping the reads whose results are discarded below.
  volatile uint8_t* stale = nullptr;
  {
    sim::LowArena arena;
    stale = static_cast<volatile uint8_t*>(arena.Allocate(40));
  }
  EXPECT_DEATH((void)stale[0], "use-after-poison");
  sim::LowArena arena;
  auto* block = static_cast<volatile uint8_t*>(arena.Allocate(40));
  ASSERT_NE(block, nullptr);
  // Byte 39 is the last of the 40 requested and must be writable. Byte 40 falls in the rounding up
  // to 48 and must still be reported.
  block[39] = 1;
  EXPECT_DEATH((void)block[40], "use-after-poison");
}
#endif

TEST_F(ServicesTest, HobListFromTheProfileIsAConfigurationTable) {
  profile.hobs = {{4, kTestGuidB, {1, 2, 3}}, {4, kTestGuidA, {}}};
  Boot();
  void* list = nullptr;
  for (UINTN i = 0; i < st->NumberOfTableEntries; ++i) {
    if (sim::SameGuid(st->ConfigurationTable[i].VendorGuid, gEfiHobListGuid)) {
      list = st->ConfigurationTable[i].VendorTable;
    }
  }
  ASSERT_NE(list, nullptr);
  // Offsets in the list: the hand-off HOB fills 0 to 56, the HOB with three data bytes 56 to 88,
  // the empty one 88 to 112, and the end-of-list HOB starts at 112.
  auto* p = static_cast<uint8_t*>(list);
  auto type = [&](size_t at) { return *reinterpret_cast<uint16_t*>(p + at); };
  auto length = [&](size_t at) { return *reinterpret_cast<uint16_t*>(p + at + 2); };
  EXPECT_EQ(type(0), 1);
  EXPECT_EQ(length(0), 56);
  EXPECT_EQ(type(56), 4);
  EXPECT_EQ(length(56), 32) << "24 + 3 rounded to 8";
  EXPECT_EQ(std::memcmp(p + 56 + 8, &kTestGuidB, 16), 0);
  EXPECT_EQ(p[56 + 24 + 2], 3);
  EXPECT_EQ(type(88), 4);
  EXPECT_EQ(length(88), 24);
  EXPECT_EQ(type(112), 0xFFFF);
  EXPECT_EQ(length(112), 8);
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(p + 48), reinterpret_cast<uintptr_t>(p + 112))
      << "the hand-off HOB gives the end of the list";

  // The length field of a HOB has 16 bits, so 0x10000 data bytes cannot be expressed and the boot
  // throws.
  profile.hobs = {{4, kTestGuidA, std::vector<uint8_t>(0x10000)}};
  EXPECT_THROW(Boot(), std::invalid_argument);
}

// Raw HOBs are placed byte for byte, and a list may go without its end-of-list HOB; the hand-off
// HOB still gives the list's extent: its last 8 bytes are where the end-of-list HOB would be.
TEST(HobList, RawHobsAndNoEndOfListHob) {
  profile::Hob raw;
  raw.raw = true;
  raw.data = {0x03, 0x00, 0x40, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // says 64 bytes, has 13
  profile::Hob named{4, kTestGuidB, {1}};
  const uint64_t at = 0x10000;
  for (bool end : {true, false}) {
    std::vector<uint8_t> list = sim::BuildHobList({raw, named}, at, end);
    // The raw bytes are not padded, while the named HOB is 24 + 1 bytes rounded up to 32. That
    // makes 109 bytes with the end-of-list HOB and 101 without.
    const size_t expected = 56 + 13 + 32 + (end ? 8 : 0);
    ASSERT_EQ(list.size(), expected) << end;
    EXPECT_EQ(std::memcmp(list.data() + 56, raw.data.data(), raw.data.size()), 0) << end;
    EXPECT_EQ(list[69], 4) << "the named HOB follows the raw bytes unaligned";
    uint64_t end_of_list = 0, free_bottom = 0;
    std::memcpy(&end_of_list, list.data() + 48, 8);
    std::memcpy(&free_bottom, list.data() + 40, 8);
    // With the end-of-list HOB this is at + 101, where that HOB starts; without it, at + 93, which
    // lies inside the named HOB.
    EXPECT_EQ(end_of_list, at + expected - 8) << end;
    EXPECT_EQ(free_bottom, at + expected) << end;
  }
}

TEST_F(ServicesTest, ConfigurationTablesAddReplaceAndRemove) {
  // Booting may have installed tables already, so positions and counts are taken relative to this
  // number.
  UINTN base = st->NumberOfTableEntries;
  int one = 1, two = 2;
  EXPECT_EQ(bs->InstallConfigurationTable(&kTestGuidA, &one), EFI_SUCCESS);
  EXPECT_EQ(bs->InstallConfigurationTable(&kTestGuidA, &two), EFI_SUCCESS);
  ASSERT_EQ(st->NumberOfTableEntries, base + 1);
  EXPECT_EQ(st->ConfigurationTable[base].VendorTable, &two);
  // A null table removes the entry; the repeat then finds nothing to remove.
  EXPECT_EQ(bs->InstallConfigurationTable(&kTestGuidA, nullptr), EFI_SUCCESS);
  EXPECT_EQ(st->NumberOfTableEntries, base);
  EXPECT_EQ(bs->InstallConfigurationTable(&kTestGuidA, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(bs->InstallConfigurationTable(nullptr, &one), EFI_INVALID_PARAMETER);
}

TEST_F(ServicesTest, StallReachesTheHookAndUnofferedSlotsAnswerUnsupported) {
  UINTN asked = 0;
  fw->SetStallHook([&](UINTN us) { asked += us; });
  bs->Stall(150);
  bs->Stall(50);
  EXPECT_EQ(asked, 200u);
  // The firmware keeps its own total, 150 + 50, besides calling the hook.
  EXPECT_EQ(fw->stalled_microseconds(), 200u);
  // One filler serves every slot not offered; it reads none of its arguments.
  auto set_timer = reinterpret_cast<EFI_STATUS(EFIAPI*)()>(bs->SetTimer);
  ASSERT_NE(bs->SetTimer, nullptr);
  EXPECT_EQ(set_timer(), EFI_UNSUPPORTED);
  EXPECT_EQ(fw->unsupported_calls().size(), 1u);
}

}  // namespace
}  // namespace fwtest
