/*
 * Tests the simulated SMBIOS store from two sides: through the access protocol that a driver would
 * call, and through dump files that are written, loaded or refused. The fixture puts four
 * structures into the profile before the firmware boots from it, then installs the protocol. The
 * profile's bytes double as the expected values, so a changed or reordered structure shows up as a
 * plain vector mismatch. Copies handed out by the protocol are pool blocks that the tests must
 * free.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "firmware_fixture.h"

namespace fwtest {
namespace {

// Builds the raw bytes of one structure: type, formatted length, little-endian handle, fields,
// then the strings. The length byte counts the 4 header bytes and the fields but not the strings.
// Type 17 with handle 2, two field bytes and "DIMM" has formatted length 6 and takes 12 bytes in
// all.
std::vector<uint8_t> Structure(uint8_t type, uint16_t handle, std::vector<uint8_t> fields,
                               std::vector<std::string> strings) {
  std::vector<uint8_t> s = {type, static_cast<uint8_t>(4 + fields.size()),
                            static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8)};
  s.insert(s.end(), fields.begin(), fields.end());
  for (const auto& text : strings) {
    s.insert(s.end(), text.begin(), text.end());
    s.push_back(0);
  }
  // Every structure ends in two zeros. With strings, the last string's own zero is the first of
  // them; without strings, both must be added.
  if (strings.empty()) s.push_back(0);
  s.push_back(0);
  return s;
}

class SmbiosTest : public FirmwareTest {
 protected:
  void SetUp() override {
    // The structures are set before the base SetUp because that is where the firmware takes them
    // from the profile. The protocol pointer can be fetched only afterwards.
    profile.smbios_structures = {
        Structure(0, 0, {1, 2}, {"Vendor", "1.0"}), Structure(17, 1, {0x10, 0x00}, {}),
        Structure(17, 2, {0x20, 0x00}, {"DIMM"}), Structure(127, 3, {}, {})};
    FirmwareTest::SetUp();
    p = fw->smbios().protocol();
    fw->InstallProfileProtocol({"smbios", {}});
  }
  std::vector<uint8_t> Copied(void* copy, UINT16 size) {
    auto* b = static_cast<uint8_t*>(copy);
    return std::vector<uint8_t>(b, b + size);
  }
  // The process id keeps test processes that run at the same time from sharing a file.
  std::filesystem::path Temp(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("fw-smbios-" + std::to_string(::getpid()) + "-" + name);
  }
  SMBIOS_ACCESS_PROTOCOL* p = nullptr;
};

TEST_F(SmbiosTest, GetByIndexGivesWholeCopiesInPoolOwnedByTheCaller) {
  void* found = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, &found), EFI_SUCCESS);
  auto* proto = static_cast<SMBIOS_ACCESS_PROTOCOL*>(found);
  for (UINT16 i = 0; i < 4; ++i) {
    void* copy = nullptr;
    UINT16 size = 0;
    ASSERT_EQ(proto->SmbiosGetStructureByIndex(i, &copy, &size), EFI_SUCCESS);
    EXPECT_EQ(Copied(copy, size), profile.smbios_structures[i]);
    // Each pass frees its copy, so exactly one outstanding block shows that the call allocates
    // once and that the previous copy is gone.
    ASSERT_EQ(fw->OutstandingPool().size(), 1u);
    EXPECT_EQ(fw->OutstandingPool()[0].address, copy);
    EXPECT_EQ(bs->FreePool(copy), EFI_SUCCESS);
  }
  void* copy = nullptr;
  UINT16 size = 0;
  EXPECT_EQ(proto->SmbiosGetStructureByIndex(4, &copy, &size), EFI_NOT_FOUND);
  EXPECT_EQ(proto->SmbiosGetStructureByIndex(0xFFFF, &copy, &size), EFI_NOT_FOUND);
  EXPECT_EQ(proto->SmbiosGetStructureByIndex(0, nullptr, &size), EFI_INVALID_PARAMETER);
  fw->faults().FailNth(sim::Faults::kAllocation, 1);
  EXPECT_EQ(proto->SmbiosGetStructureByIndex(0, &copy, &size), EFI_OUT_OF_RESOURCES);
}

TEST_F(SmbiosTest, GetByTypeCountsInstancesFromOne) {
  // Instances count from one among structures of the same type: type 17, instance 2 is index 2 in
  // the store, and instance 0 does not stand for the first. An index of -1 marks a row that yields
  // no copy.
  struct Case {
    UINT8 type, instance;
    EFI_STATUS status;
    int index;
  } cases[] = {{17, 1, EFI_SUCCESS, 1},    {17, 2, EFI_SUCCESS, 2}, {17, 3, EFI_NOT_FOUND, -1},
               {17, 0, EFI_NOT_FOUND, -1}, {0, 1, EFI_SUCCESS, 0},  {22, 1, EFI_NOT_FOUND, -1}};
  for (const auto& c : cases) {
    void* copy = nullptr;
    UINT16 size = 0;
    EXPECT_EQ(p->SmbiosGetStructureByType(c.type, c.instance, &copy, &size), c.status)
        << int(c.type) << "/" << int(c.instance);
    if (c.index >= 0) {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(Copied(copy, size), profile.smbios_structures[c.index]);
      bs->FreePool(copy);
    }
  }
  EXPECT_TRUE(fw->OutstandingPool().empty());
}

TEST_F(SmbiosTest, SetKeepsItsOwnCopyAndRefusesMalformedBytes) {
  auto replacement = Structure(0, 0, {1, 2}, {"Another vendor", "2.0", "extra"});
  EXPECT_EQ(
      p->SmbiosSetStructureByIndex(0, replacement.data(), static_cast<UINT16>(replacement.size())),
      EFI_SUCCESS);
  std::fill(replacement.begin(), replacement.end(), 0xEE);  // the caller's buffer is gone
  void* copy = nullptr;
  UINT16 size = 0;
  ASSERT_EQ(p->SmbiosGetStructureByType(0, 1, &copy, &size), EFI_SUCCESS);
  EXPECT_EQ(Copied(copy, size), Structure(0, 0, {1, 2}, {"Another vendor", "2.0", "extra"}));
  bs->FreePool(copy);

  // This structure is 8 bytes long, and each variant breaks it in one way: the last zero is
  // missing, a byte follows the terminator, the formatted length 3 is less than the 4-byte header,
  // or the length 200 runs past the end.
  auto good = Structure(17, 1, {0x30, 0x00}, {});
  std::vector<uint8_t> no_terminator(good.begin(), good.end() - 1);
  auto trailing = good;
  trailing.push_back(0x55);
  auto short_formatted = good;
  short_formatted[1] = 3;
  auto long_formatted = good;
  long_formatted[1] = 200;
  for (const auto* bad : {&no_terminator, &trailing, &short_formatted, &long_formatted}) {
    EXPECT_EQ(p->SmbiosSetStructureByIndex(1, bad->data(), static_cast<UINT16>(bad->size())),
              EFI_INVALID_PARAMETER);
  }
  // With four structures stored, index 9 is refused even for good bytes; setting never appends.
  EXPECT_EQ(p->SmbiosSetStructureByIndex(9, good.data(), static_cast<UINT16>(good.size())),
            EFI_NOT_FOUND);
  EXPECT_EQ(p->SmbiosSetStructureByIndex(1, nullptr, 4), EFI_INVALID_PARAMETER);
  // None of the refused calls may have altered structure 1.
  EXPECT_EQ(fw->smbios().Structures()[1], profile.smbios_structures[1]);
}

TEST_F(SmbiosTest, MalformedProfileStructuresAreRefused) {
  profile.smbios_structures = {{0, 4, 0, 0}};  // no double zero
  EXPECT_THROW(Boot(), std::invalid_argument);
}

TEST_F(SmbiosTest, DumpRoundTripKeepsEveryStructure) {
  auto file = Temp("roundtrip.bin");
  fw->smbios().WriteDump(file);
  auto bytes = fw->smbios().DumpBytes();
  EXPECT_EQ(std::memcmp(bytes.data(), "_SM_", 4), 0);
  EXPECT_EQ(bytes[5], 0x1F);
  EXPECT_EQ(bytes[6], 2);
  EXPECT_EQ(bytes[7], 8);
  uint8_t sum = 0, inner = 0;
  // The byte sums wrap modulo 256. Both the whole entry point and its intermediate part, which
  // starts at byte 16, must come to zero.
  for (int i = 0; i < 0x1F; ++i) sum += bytes[i];
  for (int i = 16; i < 0x1F; ++i) inner += bytes[i];
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(inner, 0);
  // The table address: the 31-byte entry point is padded by one byte, so the table starts at 32.
  EXPECT_EQ(bytes[24], 32);
  EXPECT_EQ(bytes[28], 4);

  sim::SmbiosStore back;
  back.LoadDump(file);
  EXPECT_EQ(back.Structures(), fw->smbios().Structures());
  std::filesystem::remove(file);
}

TEST_F(SmbiosTest, ThreeXDumpLoads) {
  auto table = fw->smbios().DumpBytes();
  // Removes the 2.x entry point with its padding byte and leaves the bare table.
  table.erase(table.begin(), table.begin() + 32);
  // A 3.x entry point has 0x18 bytes. The buffer is padded with zeros to 32, the table address
  // stored in it below.
  std::vector<uint8_t> b(32, 0);
  std::memcpy(b.data(), "_SM3_", 5);
  b[6] = 0x18;
  b[7] = 3;
  uint32_t max = static_cast<uint32_t>(table.size());
  std::memcpy(b.data() + 12, &max, 4);
  uint64_t address = 32;
  std::memcpy(b.data() + 16, &address, 8);
  uint8_t sum = 0;
  for (int i = 0; i < 0x18; ++i) sum += b[i];
  // The checksum byte was still zero while summing, so storing the negated sum brings the total to
  // zero modulo 256.
  b[5] = static_cast<uint8_t>(-sum);
  b.insert(b.end(), table.begin(), table.end());
  auto file = Temp("v3.bin");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is loaded.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<char*>(b.data()), b.size());
  sim::SmbiosStore back;
  back.LoadDump(file);
  EXPECT_EQ(back.Structures(), fw->smbios().Structures());
  std::filesystem::remove(file);
}

TEST_F(SmbiosTest, MalformedDumpsAreRefusedWithTheFault) {
  auto good = fw->smbios().DumpBytes();
  auto with = [&](auto change) {
    auto b = good;
    change(b);
    return b;
  };
  // Repairs both checksums so that an edited dump gets past them and fails on the edit itself. The
  // intermediate sum must come first, because its byte 21 is also part of the whole sum.
  auto fix_sums = [](std::vector<uint8_t>& b) {
    b[21] = 0;
    uint8_t inner = 0;
    for (int i = 16; i < 0x1F; ++i) inner += b[i];
    b[21] = static_cast<uint8_t>(-inner);
    b[4] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < 0x1F; ++i) sum += b[i];
    b[4] = static_cast<uint8_t>(-sum);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty file", {}, "no SMBIOS entry point"},
      {"short entry point", {'_', 'S', 'M', '_', 0}, "truncated"},
      {"bad checksum", with([](auto& b) { b[4] ^= 1; }), "entry point checksum"},
      {"bad intermediate checksum", with([](auto& b) {
         b[21] += 1;  // the entry point's own sum stays right
         b[4] -= 1;
       }),
       "intermediate"},
      {"table past the end", with([&](auto& b) {
         // Bytes 22 and 23 hold the table length in little-endian order, so it becomes 0x7FFF, far
         // more than the file has.
         b[22] = 0xFF;
         b[23] = 0x7F;
         fix_sums(b);
       }),
       "past the end"},
      {"table address outside", with([&](auto& b) {
         // Sets the third byte of the table address, turning 32 into 0x10020.
         b[26] = 1;
         fix_sums(b);
       }),
       "outside the file"},
      {"structure with a broken length", with([&](auto& b) {
         // The formatted length of the first structure, just after the 32 bytes in front of the
         // table; 240 exceeds the whole table.
         b[32 + 1] = 0xF0;
         fix_sums(b);
       }),
       "malformed structure 0"},
      {"strings without an end", with([&](auto& b) {
         // Drops the last zero and shortens the stated table length to match, so that the length
         // check passes and the last structure is the one refused.
         b.resize(b.size() - 1);
         b[22] -= 1;
         fix_sums(b);
       }),
       "malformed structure 3"},
  };
  auto file = Temp("bad.bin");
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    // Starts from the fixture's structures, so the comparison after the failed load shows that
    // nothing was replaced.
    sim::SmbiosStore store(profile.smbios_structures);
    try {
      store.LoadDump(file);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const std::runtime_error& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(file.string()), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    }
    EXPECT_EQ(store.Structures(), profile.smbios_structures) << c.what;
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace fwtest
