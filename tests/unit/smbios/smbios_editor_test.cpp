/*
 * Checks an editor that changes a string or a few bytes of one structure in an SMBIOS table, and a
 * reader that hands out pointers to single fields. A test builds raw structure bytes, serves them
 * through a RawSmbiosTable protocol, calls the editor and compares the logged write with bytes
 * worked out by hand. The outcome of an update is left in a global record, so it has to be checked
 * before the next update replaces it. The fixture supplies the simulated platform whose pool holds
 * the copies and checks at the end that none is left.
 */
#include "smbios/smbios_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raw_smbios_table.h"
#include "support/sim_platform.h"

namespace smbios_test {
namespace {

using testing_support::SimPlatform;

// Type 1 with three string fields (offsets 4, 5, 6) naming "A", "BB", "C", a byte at 7, a word at
// 8 and sixteen bytes at 10.
std::vector<uint8_t> SystemStructure() {
  // After the four header bytes these land at offsets 4 to 9, and the resize fills 10 to 25 with
  // 0x11. The formatted length is thus 4 + 22 = 26, the boundary that the refused cases probe.
  std::vector<uint8_t> fields = {1, 2, 3, 0x55, 0x66, 0x77};
  fields.resize(22, 0x11);
  return MakeStructure(1, 0x0100, fields, {"A", "BB", "C"});
}

// Type 11 has only a string count as its formatted field, at offset 4, so its formatted length is
// 5. Its strings are addressed by number, not through a field that names them.
std::vector<uint8_t> OemStructure() {
  return MakeStructure(11, 0x0B00, {3}, {"o1", "o2", "o3"});
}

// Each test gets its own platform, so pool blocks counted in TearDown belong to that test alone.
class SmbiosEditorTest : public ::testing::Test {
 protected:
  SmbiosEditorTest() : platform_(profile::DefaultProfile()) {}
  void TearDown() override {
    // The reader keeps its latest copy allocated between calls. It has to be released before the
    // pool is counted, or a test that read a field would be reported as a leak.
    ReleaseSmbiosFieldPointer();
    EXPECT_TRUE(platform_.firmware().pool().Outstanding().empty()) << "pool left allocated";
  }
  SimPlatform platform_;
};

struct StringCase {
  const char* name;
  uint8_t type;
  // With SmbiosUpdateString this is the offset of the byte holding the string number; with
  // SmbiosUpdateOemString it is the string number itself.
  uint8_t target;
  uint64_t mode;
  std::string text;
  std::vector<std::string> strings;  // the string set after the edit
  // New text length less old text length: "BB" to "XYZ" is 3 - 2 = +1.
  int size_change;
};

TEST_F(SmbiosEditorTest, ReplacesStringsAndMovesTheRestOfTheStructure) {
  // Covers a first, middle and last string, since the bytes behind the edited one have to move by
  // the size change. An empty OEM text has no field to clear, so the set stays as it was, yet the
  // structure is still written.
  const StringCase cases[] = {
      {"longer", 1, 5, SmbiosUpdateString, "XYZ", {"A", "XYZ", "C"}, +1},
      {"shorter", 1, 5, SmbiosUpdateString, "Q", {"A", "Q", "C"}, -1},
      {"first", 1, 4, SmbiosUpdateString, "first", {"first", "BB", "C"}, +4},
      {"last", 1, 6, SmbiosUpdateString, "last", {"A", "BB", "last"}, +3},
      {"oem first", 11, 1, SmbiosUpdateOemString, "X", {"X", "o2", "o3"}, -1},
      {"oem last", 11, 3, SmbiosUpdateOemString, "third", {"o1", "o2", "third"}, +3},
      {"oem empty text", 11, 2, SmbiosUpdateOemString, "", {"o1", "o2", "o3"}, 0},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before = c.type == 1 ? SystemStructure() : OemStructure();
    // The type 0 structure in front puts the edited one at position 1, which shows that the write
    // goes to the position found and not simply to the start of the table.
    RawSmbiosTable table({{MakeStructure(0, 0, {}, {"bios"})}, {before}});
    UpdateSmbiosStructure(table.protocol(), c.type, c.target, c.text.c_str(), c.mode);
    EXPECT_EQ(LastSmbiosUpdateResult(), SmbiosUpdateWritten);
    ASSERT_EQ(table.writes().size(), 1u);
    const std::vector<uint8_t>& after = table.writes()[0].bytes;
    EXPECT_EQ(table.writes()[0].position, 1);
    EXPECT_EQ(int(after.size()), int(before.size()) + c.size_change);
    EXPECT_EQ(StringsOf(after), c.strings);
    // The formatted area is untouched and the set still ends with its double zero.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + before[1], after.begin()));
    EXPECT_EQ(after[after.size() - 1], 0);
    EXPECT_EQ(after[after.size() - 2], 0);
  }
}

TEST_F(SmbiosEditorTest, OnlyStringBecomesTheNewText) {
  // With no other string behind it, the new text must be followed directly by its own zero and the
  // one that ends the set. The handle 7 appears in the expected bytes as 7, 0, low byte first.
  RawSmbiosTable table({{MakeStructure(2, 7, {1}, {"old"})}});
  UpdateSmbiosStructure(table.protocol(), 2, 4, "new!", SmbiosUpdateString);
  ASSERT_EQ(table.writes().size(), 1u);
  EXPECT_EQ(table.writes()[0].bytes,
            (std::vector<uint8_t>{2, 5, 7, 0, 1, 'n', 'e', 'w', '!', 0, 0}));
}

// String number 0 means "no string". Only the byte at offset 5 changes from 2 to 0; "BB" stays in
// the set, because removing it would renumber "C" and leave the field at offset 6 naming a string
// that is gone.
TEST_F(SmbiosEditorTest, EmptyTextClearsTheStringFieldAndKeepsTheSet) {
  std::vector<uint8_t> before = SystemStructure();
  RawSmbiosTable table({{before}});
  UpdateSmbiosStructure(table.protocol(), 1, 5, "", SmbiosUpdateString);
  ASSERT_EQ(table.writes().size(), 1u);
  std::vector<uint8_t> expected = before;
  expected[5] = 0;
  EXPECT_EQ(table.writes()[0].bytes, expected);
}

TEST_F(SmbiosEditorTest, WritesFieldsOfEachWidthLowByteFirst) {
  // The first two bytes differ, so that a word stored high byte first would show. The widest case
  // covers offsets 10 to 25 and so ends exactly on the last formatted byte.
  const uint8_t data[16] = {0x34, 0x12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct {
    uint64_t mode;
    uint8_t offset;
    size_t width;
  } cases[] = {{SmbiosUpdateByte, 7, 1},
               {SmbiosUpdateWord, 8, 2},
               {SmbiosUpdate8Bytes, 10, 8},
               {SmbiosUpdate16Bytes, 10, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint8_t> before = SystemStructure();
    RawSmbiosTable table({{before}});
    UpdateSmbiosStructure(table.protocol(), 1, c.offset, data, c.mode);
    ASSERT_EQ(table.writes().size(), 1u);
    std::vector<uint8_t> expected = before;
    std::copy(data, data + c.width, expected.begin() + c.offset);
    EXPECT_EQ(table.writes()[0].bytes, expected);
  }
  // Reads the word back as a number: 0x34 at offset 8 and 0x12 at offset 9 give 0x34 | 0x12 << 8 =
  // 0x1234.
  RawSmbiosTable table({{SystemStructure()}});
  UpdateSmbiosStructure(table.protocol(), 1, 8, data, SmbiosUpdateWord);
  const std::vector<uint8_t>& word = table.writes()[0].bytes;
  EXPECT_EQ(word[8] | word[9] << 8, 0x1234);
}

TEST_F(SmbiosEditorTest, UnknownModeWritesTheStructureBackUnchanged) {
  RawSmbiosTable table({{SystemStructure()}});
  // A mode the editor does not know is not an error: the copy goes through the write path with no
  // edit made, so one write is still logged.
  UpdateSmbiosStructure(table.protocol(), 1, 5, "ignored", 9);
  ASSERT_EQ(table.writes().size(), 1u);
  EXPECT_EQ(table.writes()[0].bytes, SystemStructure());
}

// The first edit lengthens the set by one byte and shifts "C". The second finds string 3 only if
// it starts from the stored result, not from the original bytes.
TEST_F(SmbiosEditorTest, SecondUpdateSeesTheFirst) {
  RawSmbiosTable table({{SystemStructure()}});
  UpdateSmbiosStructure(table.protocol(), 1, 5, "XYZ", SmbiosUpdateString);
  UpdateSmbiosStructure(table.protocol(), 1, 6, "D", SmbiosUpdateString);
  ASSERT_EQ(table.writes().size(), 2u);
  EXPECT_EQ(StringsOf(table.bytes(0)), (std::vector<std::string>{"A", "XYZ", "D"}));
}

TEST_F(SmbiosEditorTest, OnlyTheFirstStructureOfTheTypeAmongTheFirst255) {
  // The fillers take positions 0 to 254, which puts the type 1 structure at position 255, one past
  // the last that an update looks at.
  std::vector<RawEntry> entries(255, RawEntry{MakeStructure(126, 1, {}, {})});
  entries.push_back({SystemStructure()});
  RawSmbiosTable table(entries);
  UpdateSmbiosStructure(table.protocol(), 1, 5, "XYZ", SmbiosUpdateString);
  EXPECT_TRUE(table.writes().empty());
  EXPECT_EQ(LastSmbiosUpdateResult(), SmbiosUpdateNoStructure);
  // Reading searches the whole table.
  const char* read = static_cast<const char*>(GetSmbiosFieldPointer(table.protocol(), 1, 5, 1));
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read, "BB");

  // With two structures of the same type within reach, the one at position 0 is edited and the
  // other gets no write.
  RawSmbiosTable two(
      {{MakeStructure(1, 1, {1}, {"first"})}, {MakeStructure(1, 2, {1}, {"second"})}});
  UpdateSmbiosStructure(two.protocol(), 1, 4, "edited", SmbiosUpdateString);
  ASSERT_EQ(two.writes().size(), 1u);
  EXPECT_EQ(two.writes()[0].position, 0);
}

// Hostile and unsuitable structures: the edit is refused, nothing is written and nothing is read
// outside the copies (the sanitizer build checks the reads).
struct RefusedCase {
  const char* name;
  // The structure bytes, optionally followed by a size that the table states in place of their
  // real count.
  RawEntry entry;
  uint8_t target;
  uint64_t mode;
  // For the byte, word and sixteen-byte modes these characters are the raw data, so the text is at
  // least as long as the width.
  std::string text;
  SMBIOS_UPDATE_RESULT result;
};

// Takes the structure by value, so the caller's bytes stay as they were. The index must lie inside
// it.
std::vector<uint8_t> WithByte(std::vector<uint8_t> s, size_t at, uint8_t value) {
  s[at] = value;
  return s;
}

// The structure without its last `count` bytes.
std::vector<uint8_t> Without(std::vector<uint8_t> s, size_t count) {
  // The count is capped at the size, so asking for too many bytes leaves an empty structure
  // instead of an iterator before the beginning.
  s.erase(s.end() - static_cast<std::ptrdiff_t>(std::min(count, s.size())), s.end());
  return s;
}

TEST_F(SmbiosEditorTest, RefusesEditsThatWouldReadOrWriteOutsideTheStructure) {
  const std::string long_text(300, 'L');
  // Editing string 1 would have to move what lies behind "A": 300 characters, their zero and the
  // closing zero, 302 bytes against a limit of 256.
  const std::vector<uint8_t> long_tail = MakeStructure(1, 1, {1, 2}, {"A", long_text});
  // The valid structure has formatted offsets 0 to 25, so a word at 25 or sixteen bytes at 11 both
  // need offset 26 and are refused. Offsets 1 and 2 lie inside the area but belong to the header,
  // and get the same result. Malformed structures are refused even for a byte edit that needs no
  // string.
  const RefusedCase cases[] = {
      {"length byte below 4",
       {WithByte(SystemStructure(), 1, 3)},
       5,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateMalformed},
      {"length byte past the size",
       {WithByte(SystemStructure(), 1, 200)},
       5,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateMalformed},
      {"string set without its double zero",
       {Without(SystemStructure(), 1)},
       5,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateMalformed},
      {"string set without any zero",
       {Without(SystemStructure(), 2)},
       7,
       SmbiosUpdateByte,
       "X",
       SmbiosUpdateMalformed},
      {"stated size beyond the structure",
       {SystemStructure(), int(SystemStructure().size()) + 4},
       7,
       SmbiosUpdateByte,
       "X",
       SmbiosUpdateMalformed},
      {"stated size short of the structure",
       {SystemStructure(), 12},
       7,
       SmbiosUpdateByte,
       "X",
       SmbiosUpdateMalformed},
      {"empty first string before more bytes",
       {{1, 5, 0, 0, 1, 0, 'x', 0, 0}},
       4,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateMalformed},
      {"tail longer than 256 bytes", {long_tail}, 4, SmbiosUpdateString, "B", SmbiosUpdateTooLong},
      {"edit longer than the working buffer",
       {SystemStructure()},
       4,
       SmbiosUpdateString,
       std::string(258, 'W'),
       SmbiosUpdateTooLong},
      {"string number 0",
       {WithByte(SystemStructure(), 5, 0)},
       5,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateNoSuchString},
      {"string number past the last",
       {WithByte(SystemStructure(), 5, 4)},
       5,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateNoSuchString},
      {"string field with no strings",
       {MakeStructure(1, 1, {1}, {})},
       4,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateNoSuchString},
      {"oem string number 0",
       {OemStructure()},
       0,
       SmbiosUpdateOemString,
       "X",
       SmbiosUpdateNoSuchString},
      {"oem string past the last",
       {OemStructure()},
       4,
       SmbiosUpdateOemString,
       "X",
       SmbiosUpdateNoSuchString},
      {"oem strings inside a longer formatted area",
       {MakeStructure(11, 1, {3, 9, 9}, {"o1"})},
       1,
       SmbiosUpdateOemString,
       "X",
       SmbiosUpdateNoSuchString},
      {"string field at the formatted length",
       {SystemStructure()},
       26,
       SmbiosUpdateString,
       "X",
       SmbiosUpdateOutsideFormatted},
      {"byte at the formatted length",
       {SystemStructure()},
       26,
       SmbiosUpdateByte,
       "X",
       SmbiosUpdateOutsideFormatted},
      {"word across the formatted length",
       {SystemStructure()},
       25,
       SmbiosUpdateWord,
       "XY",
       SmbiosUpdateOutsideFormatted},
      {"sixteen bytes across the formatted length",
       {SystemStructure()},
       11,
       SmbiosUpdate16Bytes,
       std::string(16, 'S'),
       SmbiosUpdateOutsideFormatted},
      {"length byte", {SystemStructure()}, 1, SmbiosUpdateByte, "X", SmbiosUpdateOutsideFormatted},
      {"handle", {SystemStructure()}, 2, SmbiosUpdateWord, "XY", SmbiosUpdateOutsideFormatted},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawSmbiosTable table({c.entry});
    // The comparison counts as 0 or 1, giving type 1 + 10 = 11 for OEM string edits and type 1 for
    // the rest.
    UpdateSmbiosStructure(table.protocol(), 1 + 10 * (c.mode == SmbiosUpdateOemString), c.target,
                          c.text.c_str(), c.mode);
    EXPECT_EQ(LastSmbiosUpdateResult(), c.result);
    EXPECT_TRUE(table.writes().empty());
  }
}

TEST_F(SmbiosEditorTest, LongestAllowedEditGrowsBy256) {
  RawSmbiosTable table({{MakeStructure(1, 1, {1}, {"A"})}});
  // 257 characters in place of one add 256 bytes, the most that is accepted; the refused cases
  // include a text one character longer.
  std::string text(257, 'W');
  UpdateSmbiosStructure(table.protocol(), 1, 4, text.c_str(), SmbiosUpdateString);
  ASSERT_EQ(table.writes().size(), 1u);
  EXPECT_EQ(StringsOf(table.writes()[0].bytes), std::vector<std::string>{text});
}

TEST_F(SmbiosEditorTest, NoProtocolOrNoTypeWritesNothing) {
  UpdateSmbiosStructure(nullptr, 1, 5, "X", SmbiosUpdateString);
  EXPECT_EQ(LastSmbiosUpdateResult(), SmbiosUpdateNoStructure);
  RawSmbiosTable table({{OemStructure()}});
  UpdateSmbiosStructure(table.protocol(), 1, 5, "X", SmbiosUpdateString);
  EXPECT_EQ(LastSmbiosUpdateResult(), SmbiosUpdateNoStructure);
  EXPECT_TRUE(table.writes().empty());
  // Offset 7 also lies outside this structure's five formatted bytes, so the result shows that
  // missing data is reported ahead of a bad target.
  UpdateSmbiosStructure(table.protocol(), 11, 7, nullptr, SmbiosUpdateByte);
  EXPECT_EQ(LastSmbiosUpdateResult(), SmbiosUpdateNoData);
}

// The last update's record says what was asked and what came of it, down to a write that the
// protocol refused.
TEST_F(SmbiosEditorTest, LastUpdateRecordsRequestAndOutcome) {
  RawSmbiosTable table({{OemStructure()}, {SystemStructure()}});
  // A named array gives an address to compare with: the record holds the caller's pointer.
  const char text[] = "XYZ";
  UpdateSmbiosStructure(table.protocol(), 1, 5, text, SmbiosUpdateString);
  EXPECT_EQ(gSmbiosLastUpdate.Data, text);
  EXPECT_EQ(gSmbiosLastUpdate.Mode, SmbiosUpdateString);
  EXPECT_EQ(gSmbiosLastUpdate.Type, 1);
  EXPECT_EQ(gSmbiosLastUpdate.Target, 5);
  EXPECT_EQ(gSmbiosLastUpdate.Position, 1);
  EXPECT_EQ(gSmbiosLastUpdate.Result, SmbiosUpdateWritten);

  // From here the protocol turns writes down. The position is still recorded, since the structure
  // was found, but the result says that the edit did not reach the table.
  table.RefuseWrites(EFI_OUT_OF_RESOURCES);
  UpdateSmbiosStructure(table.protocol(), 11, 2, "o", SmbiosUpdateOemString);
  EXPECT_EQ(gSmbiosLastUpdate.Position, 0);
  EXPECT_EQ(gSmbiosLastUpdate.Result, SmbiosUpdateNotStored);

  UpdateSmbiosStructure(table.protocol(), 3, 4, "X", SmbiosUpdateString);
  EXPECT_EQ(gSmbiosLastUpdate.Position, SMBIOS_UPDATE_POSITIONS);
  EXPECT_EQ(gSmbiosLastUpdate.Result, SmbiosUpdateNoStructure);
  // Only the first update was logged: one later write was refused and the other update found no
  // structure to write.
  EXPECT_EQ(table.writes().size(), 1u);
}

TEST_F(SmbiosEditorTest, FieldPointerReadsBytesAndStrings) {
  RawSmbiosTable table({{OemStructure()}, {SystemStructure()}});
  const auto* byte = static_cast<const uint8_t*>(GetSmbiosFieldPointer(table.protocol(), 1, 7, 0));
  ASSERT_NE(byte, nullptr);
  EXPECT_EQ(*byte, 0x55);
  // This call frees the copy behind the earlier result, so the byte has to be checked before it
  // and not used afterwards.
  const char* text = static_cast<const char*>(GetSmbiosFieldPointer(table.protocol(), 1, 6, 1));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "C");
  // One copy is held, the one behind the last address.
  EXPECT_EQ(platform_.firmware().pool().Outstanding().size(), 1u);
  ReleaseSmbiosFieldPointer();
  EXPECT_TRUE(platform_.firmware().pool().Outstanding().empty());

  struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t offset;
    // 0 asks for the address of the byte at the offset, 1 for the text of the string that the byte
    // numbers.
    uint64_t flag;
  } nulls[] = {
      {"no structure of the type", OemStructure(), 7, 0},
      {"offset at the formatted length", SystemStructure(), 26, 0},
      {"string number 0", WithByte(SystemStructure(), 5, 0), 5, 1},
      {"string number past the last", WithByte(SystemStructure(), 5, 9), 5, 1},
      {"malformed structure", Without(SystemStructure(), 1), 7, 0},
  };
  for (const auto& c : nulls) {
    SCOPED_TRACE(c.name);
    RawSmbiosTable one({{c.bytes}});
    EXPECT_EQ(GetSmbiosFieldPointer(one.protocol(), 1, c.offset, c.flag), nullptr);
    // A failed read must not keep its copy, because the caller gets no address that would tell it
    // something is held.
    EXPECT_TRUE(platform_.firmware().pool().Outstanding().empty());
  }
  EXPECT_EQ(GetSmbiosFieldPointer(nullptr, 1, 4, 1), nullptr);
}

TEST_F(SmbiosEditorTest, FindReturnsTheCopyAndHandleOrTheEndStatus) {
  RawSmbiosTable table({{OemStructure()}, {SystemStructure()}});
  UINT8* copy = nullptr;
  UINT16 size = 0;
  UINT16 handle = 0;
  ASSERT_EQ(FindSmbiosStructure(table.protocol(), 1, &copy, &size, &handle), EFI_SUCCESS);
  EXPECT_EQ(handle, 0x0100);
  EXPECT_EQ(std::vector<uint8_t>(copy, copy + size), SystemStructure());
  // The copy belongs to the caller, unlike the one behind a field pointer. It is freed here
  // because the next call sets the pointer to null and the block could no longer be reached.
  gBS->FreePool(copy);
  EXPECT_EQ(FindSmbiosStructure(table.protocol(), 22, &copy, &size, &handle), EFI_NOT_FOUND);
  EXPECT_EQ(copy, nullptr);
  RawSmbiosTable bad({{Without(SystemStructure(), 1)}});
  EXPECT_EQ(FindSmbiosStructure(bad.protocol(), 1, &copy, &size, &handle), EFI_VOLUME_CORRUPTED);
}

}  // namespace
}  // namespace smbios_test
