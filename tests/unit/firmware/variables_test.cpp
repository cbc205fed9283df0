/*
 * Tests the variable services and the store behind them: reading, writing, deleting, listing
 * names, attribute and size rules, injected failures, and the state file that carries variables
 * from one boot to the next. Writes go mainly through SetVariable, and results are read back
 * through the runtime services or from the store itself. Each test has its own directory, made in
 * SetUp and removed in TearDown. The corruption test edits a saved file at fixed offsets, so it
 * has to change along with the file format.
 */
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "firmware_fixture.h"

namespace fwtest {
namespace {

// The names spell out the attribute bits: non-volatile is 1, boot service access 2 and runtime
// access 4, so all three make 7.
constexpr uint32_t NV_BS_RT = 7, BS_RT = 6, NV_BS = 3, BS = 2;

class VariablesTest : public FirmwareTest {
 protected:
  // Empty data is passed as size 0 with a null pointer, which makes a call with {} a request to
  // delete.
  EFI_STATUS Set(const char16_t* name, uint32_t attrs, const std::vector<uint8_t>& data,
                 const EFI_GUID& guid = kTestGuidA) {
    return rt->SetVariable(name, &guid, attrs, data.size(), data.empty() ? nullptr : data.data());
  }
  // The process id and the test name keep the directories of different tests apart. The name is
  // available here because GoogleTest constructs the fixture while its test is the current one.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("fw-vars-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    FirmwareTest::SetUp();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(VariablesTest, GetReportsSizeNeededAndNotFound) {
  std::vector<uint8_t> setup(415, 0x5A);
  ASSERT_EQ(Set(u"Setup", NV_BS_RT, setup), EFI_SUCCESS);

  UINTN size = 0;
  uint32_t attrs = 0;
  // A size of zero with a null buffer is the way to ask for the size needed; the call writes 415
  // into it.
  EXPECT_EQ(rt->GetVariable(u"Setup", &kTestGuidA, &attrs, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 415u);
  std::vector<uint8_t> out(415);
  // One byte too few must fail in the same way as none at all.
  size = 414;
  EXPECT_EQ(rt->GetVariable(u"Setup", &kTestGuidA, nullptr, &size, out.data()),
            EFI_BUFFER_TOO_SMALL);
  size = out.size();
  ASSERT_EQ(rt->GetVariable(u"Setup", &kTestGuidA, &attrs, &size, out.data()), EFI_SUCCESS);
  EXPECT_EQ(out, setup);
  EXPECT_EQ(attrs, NV_BS_RT);

  EXPECT_EQ(rt->GetVariable(u"Setup", &kTestGuidB, nullptr, &size, out.data()), EFI_NOT_FOUND)
      << "same name, other vendor";
  EXPECT_EQ(rt->GetVariable(u"Missing", &kTestGuidA, nullptr, &size, out.data()), EFI_NOT_FOUND);
  EXPECT_EQ(rt->GetVariable(nullptr, &kTestGuidA, nullptr, &size, out.data()),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetVariable(u"Setup", nullptr, nullptr, &size, out.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetVariable(u"Setup", &kTestGuidA, nullptr, nullptr, out.data()),
            EFI_INVALID_PARAMETER);
  // The stated size is large enough here, so the null buffer is an error and no longer a size
  // query.
  size = 415;
  EXPECT_EQ(rt->GetVariable(u"Setup", &kTestGuidA, nullptr, &size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(VariablesTest, SizeZeroOrAttributesZeroDelete) {
  for (uint32_t attrs : {NV_BS_RT, 0u}) {
    ASSERT_EQ(Set(u"Gone", NV_BS_RT, {1, 2, 3}), EFI_SUCCESS);
    // The first pass deletes with size 0 and the variable's own attributes. The second deletes
    // with attributes 0, although it passes three bytes of data.
    EXPECT_EQ(rt->SetVariable(u"Gone", &kTestGuidA, attrs, attrs == 0 ? 3 : 0, "abc"), EFI_SUCCESS);
    UINTN size = 0;
    EXPECT_EQ(rt->GetVariable(u"Gone", &kTestGuidA, nullptr, &size, nullptr), EFI_NOT_FOUND);
  }
  EXPECT_EQ(Set(u"Gone", NV_BS_RT, {}), EFI_NOT_FOUND) << "deleting a missing variable";
}

TEST_F(VariablesTest, AttributeRules) {
  ASSERT_EQ(Set(u"Var", NV_BS, {1}), EFI_SUCCESS);
  struct Case {
    const char* what;
    uint32_t attrs;
    EFI_STATUS status;
  } cases[] = {
      {"rewritten with other attributes", NV_BS_RT, EFI_INVALID_PARAMETER},
      {"deleted with other attributes", BS, EFI_INVALID_PARAMETER},
      {"same attributes", NV_BS, EFI_SUCCESS},
  };
  // The rows share one stored variable and run in order. The last row succeeds only if the two
  // refused writes left its attributes as they were.
  for (const auto& c : cases) {
    EXPECT_EQ(Set(u"Var", c.attrs, {2}), c.status) << c.what;
  }
  // Both this and the next attribute value lack boot service access, which the store requires.
  EXPECT_EQ(Set(u"RtOnly", EFI_VARIABLE_RUNTIME_ACCESS, {1}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"NvOnly", EFI_VARIABLE_NON_VOLATILE, {1}), EFI_INVALID_PARAMETER);
  // 0x20 marks a time-based authenticated variable. It gets EFI_UNSUPPORTED, which sets it apart
  // from the invalid combinations above.
  EXPECT_EQ(Set(u"Auth", NV_BS_RT | 0x20, {1}), EFI_UNSUPPORTED);
  EXPECT_EQ(Set(u"", NV_BS, {1}), EFI_INVALID_PARAMETER);
  // A null pointer with a non-zero size is an error; only with size 0 would it mean deletion.
  EXPECT_EQ(rt->SetVariable(u"NoData", &kTestGuidA, NV_BS, 4, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(VariablesTest, SizeLimitsPerVariableAndInTotal) {
  std::vector<uint8_t> big(sim::VariableStore::kMaxVariableSize, 0);
  // Data of exactly kMaxVariableSize is already too much.
  EXPECT_EQ(Set(u"Big", BS, big), EFI_OUT_OF_RESOURCES);
  std::vector<uint8_t> chunk(sim::VariableStore::kMaxVariableSize / 2, 0);
  EFI_STATUS status = EFI_SUCCESS;
  int stored = 0;
  // Fills the store with half-size variables under one-letter names and stops at the first
  // refusal, so the status afterwards is the one that ended the loop. Seven fit, and the eighth,
  // H, is refused.
  for (char16_t c = u'A'; c <= u'Z' && status == EFI_SUCCESS; ++c) {
    char16_t name[] = {c, 0};
    status = Set(name, BS, chunk);
    stored += status == EFI_SUCCESS;
  }
  EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
  EXPECT_LE(fw->variables().total_size(), sim::VariableStore::kMaxTotalSize);
  EXPECT_EQ(stored, 7);
  // Works with a full store only if the old size of the variable is given back when the new one is
  // counted.
  EXPECT_EQ(Set(u"A", BS, {1}), EFI_SUCCESS) << "shrinking a variable always fits";
}

TEST_F(VariablesTest, EverySetVariableIsRecordedAndTheNthFails) {
  fw->faults().FailNth(sim::Faults::kSetVariable, 2);
  EXPECT_EQ(Set(u"One", BS, {1}), EFI_SUCCESS);
  EXPECT_EQ(Set(u"Two", BS, {2}), EFI_DEVICE_ERROR);
  // This is the third write, so the injected fault is over. It is refused because the variable
  // already exists with other attributes.
  EXPECT_EQ(Set(u"One", NV_BS, {3}), EFI_INVALID_PARAMETER);
  // Refused writes are recorded too, with their data and status, though they never reach the
  // store. The record is therefore longer than the list of variables.
  const auto& w = fw->variable_writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1].name, u"Two");
  EXPECT_EQ(w[1].data, std::vector<uint8_t>{2});
  EXPECT_EQ(w[1].status, EFI_DEVICE_ERROR);
  EXPECT_EQ(w[2].status, EFI_INVALID_PARAMETER);
  UINTN size = 0;
  EXPECT_EQ(rt->GetVariable(u"Two", &kTestGuidA, nullptr, &size, nullptr), EFI_NOT_FOUND);
}

TEST_F(VariablesTest, GetNextVariableNameWalksEveryVariable) {
  // The names are written in another order than the one expected below: the walk follows the order
  // of the store and not that of the writes.
  Set(u"B", BS, {1});
  Set(u"A", BS, {1}, kTestGuidB);
  Set(u"Longer", BS, {1});
  std::vector<std::u16string> seen;
  // An empty name starts the walk. Each call reads the previous name and GUID from these variables
  // and overwrites them with the next, so they must live outside the loop.
  char16_t name[64] = {0};
  EFI_GUID guid{};
  for (;;) {
    // The size is both input and output, so it is set back to the whole buffer before each call.
    UINTN size = sizeof name;
    EFI_STATUS s = rt->GetNextVariableName(&size, name, &guid);
    if (s == EFI_NOT_FOUND) break;
    ASSERT_EQ(s, EFI_SUCCESS);
    seen.push_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"A", u"B", u"Longer"}));
}

TEST_F(VariablesTest, GetNextVariableNameChecksItsBuffer) {
  Set(u"Name", BS, {1});
  char16_t name[8] = {0};
  EFI_GUID guid{};
  UINTN size = 4;
  EXPECT_EQ(rt->GetNextVariableName(&size, name, &guid), EFI_BUFFER_TOO_SMALL);
  // Four letters and the terminator, two bytes each.
  EXPECT_EQ(size, 10u);
  // No terminator lies within the stated size, so this cannot be taken as a name.
  char16_t unterminated[2] = {u'N', u'a'};
  size = sizeof unterminated;
  EXPECT_EQ(rt->GetNextVariableName(&size, unterminated, &guid), EFI_INVALID_PARAMETER);
  // Well formed but not in the store, so there is no place from which the walk could go on.
  char16_t unknown[] = u"Nope";
  size = sizeof unknown;
  EXPECT_EQ(rt->GetNextVariableName(&size, unknown, &guid), EFI_INVALID_PARAMETER);
}

TEST_F(VariablesTest, PersistenceKeepsOnlyNonVolatileVariables) {
  Set(u"Stored", NV_BS_RT, {1, 2, 3});
  Set(u"StoredBoot", NV_BS, {4});
  Set(u"Volatile", BS_RT, {5});
  Set(u"VolatileBoot", BS, {6});
  auto file = dir / "vars.bin";
  fw->variables().Save(file);

  // Stands in for a restart: the variables pass through the file into a fresh store, which the
  // next boot then takes over.
  sim::VariableStore next;
  next.Load(file);
  Boot(std::move(next));
  std::vector<std::u16string> names;
  for (const auto& e : fw->variables().Entries()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Stored", u"StoredBoot"}));
  uint8_t out[3];
  UINTN size = sizeof out;
  uint32_t attrs = 0;
  ASSERT_EQ(rt->GetVariable(u"Stored", &kTestGuidA, &attrs, &size, out), EFI_SUCCESS);
  EXPECT_EQ(attrs, NV_BS_RT);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 2, 3}));
}

// The record reads variables in place: by name and GUID, each visited once in the store's order.
TEST_F(VariablesTest, StoredVariablesAreFoundAndVisitedInPlace) {
  // The same name under two GUIDs makes two separate variables, so each lookup must match both
  // parts.
  Set(u"Same", BS, {1});
  Set(u"Same", BS, {2, 3}, kTestGuidB);
  Set(u"Other", NV_BS, {4});
  const sim::VariableStore& store = fw->variables();
  ASSERT_NE(store.DataOf(u"Same", kTestGuidB), nullptr);
  EXPECT_EQ(*store.DataOf(u"Same", kTestGuidB), (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(*store.DataOf(u"Same", kTestGuidA), (std::vector<uint8_t>{1}));
  EXPECT_EQ(store.DataOf(u"Other", kTestGuidB), nullptr);
  // A mere prefix of a stored name must not match.
  EXPECT_EQ(store.DataOf(u"Sam", kTestGuidA), nullptr);
  std::vector<sim::VariableStore::Entry> visited;
  store.ForEachEntry([&](const std::u16string& name, const EFI_GUID& guid, uint32_t attributes,
                         const std::vector<uint8_t>& data) {
    visited.push_back({name, guid, attributes, data});
  });
  // The sizes are asserted before the loop because it indexes both lists together.
  const auto entries = store.Entries();
  ASSERT_EQ(visited.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(visited[i].name, entries[i].name);
    EXPECT_EQ(std::memcmp(&visited[i].guid, &entries[i].guid, sizeof(EFI_GUID)), 0);
    EXPECT_EQ(visited[i].attributes, entries[i].attributes);
    EXPECT_EQ(visited[i].data, entries[i].data);
  }
}

TEST_F(VariablesTest, SaveReplacesTheFileAndLeavesNoTemporary) {
  auto file = dir / "vars.bin";
  { std::ofstream(file) << "old contents"; }
  Set(u"Stored", NV_BS, {9});
  fw->variables().Save(file);
  std::vector<std::filesystem::path> files;
  // Listing the whole directory shows both that the target exists and that no helper file stayed
  // behind.
  for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path());
  EXPECT_EQ(files, std::vector<std::filesystem::path>{file});
  sim::VariableStore back;
  back.Load(file);
  EXPECT_EQ(back.Entries().size(), 1u);
  // Saving does not create missing folders.
  EXPECT_THROW(fw->variables().Save(dir / "no-such-folder" / "vars.bin"), std::runtime_error);
}

TEST_F(VariablesTest, CorruptStateFileIsRefusedWithTheFileNamed) {
  Set(u"Stored", NV_BS, {1, 2, 3, 4});
  auto good = dir / "good.bin";
  fw->variables().Save(good);
  std::ifstream in(good, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});

  auto with = [&](auto change) {
    auto b = bytes;
    change(b);
    return b;
  };
  // The last four bytes hold the CRC-32 of everything before them. Without this repair an edit
  // deeper in the file would be reported as a checksum error, and the check it aims at would not
  // be reached.
  auto recrc = [](std::vector<uint8_t>& b) {  // keeps the checksum right after an edit
    uint32_t c = static_cast<uint32_t>(crc32(0, b.data(), b.size() - 4));
    std::memcpy(b.data() + b.size() - 4, &c, 4);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "too short"},
      {"truncated", with([](auto& b) { b.resize(b.size() - 3); }), ""},
      {"bad magic", with([&](auto& b) { b[0] = 'X'; }), "magic"},
      {"flipped data bit", with([](auto& b) { b[b.size() - 5] ^= 1; }), "checksum"},
      {"name length past the end", with([&](auto& b) {
         // An entry follows 8 bytes of magic and a 4-byte count. It begins with a 16-byte GUID and
         // 4 bytes of attributes, which puts the name length here.
         b[8 + 4 + 16 + 4] = 0xFF;
         recrc(b);
       }),
       "truncated variable name"},
      {"huge data length", with([&](auto& b) {
         // The top byte of the little-endian data length, which turns 4 into 0x7F000004.
         b[8 + 4 + 16 + 8 + 3] = 0x7F;
         recrc(b);
       }),
       "larger than the store allows"},
      {"volatile entry", with([&](auto& b) {
         // Turns the attributes from 3 into 2, dropping the non-volatile bit that every saved
         // entry must have.
         b[8 + 4 + 16] = BS;
         recrc(b);
       }),
       "volatile"},
      {"count too high", with([&](auto& b) {
         // Claims two variables where the file holds one, so reading the second runs out of bytes.
         b[8] = 2;
         recrc(b);
       }),
       "truncated"},
      {"trailing bytes", with([&](auto& b) {
         // Growing the file moves the place of the checksum: the first byte of the old one becomes
         // the stray byte, and the new checksum fills the last four.
         b.resize(b.size() + 1);  // one stray byte before the checksum
         recrc(b);
       }),
       "after the last variable"},
  };
  for (const auto& c : cases) {
    auto file = dir / "bad.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    sim::VariableStore store;
    // A volatile variable cannot have come from a state file, so finding one entry after the
    // failure means that the store was left alone.
    store.Set(u"Kept", kTestGuidA, BS, 1, "x");
    try {
      store.Load(file);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const std::runtime_error& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(file.string()), std::string::npos) << c.what << ": " << m;
      // An empty expected text is found in any message, so the truncated row checks only that the
      // load fails and names the file.
      EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    }
    EXPECT_EQ(store.Entries().size(), 1u) << c.what << ": store changed by a failed load";
  }
  sim::VariableStore store;
  EXPECT_THROW(store.Load(dir / "missing.bin"), std::runtime_error);
}

}  // namespace
}  // namespace fwtest
