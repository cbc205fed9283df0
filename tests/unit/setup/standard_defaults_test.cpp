// PublishStandardDefaults: the NVAR walk over "StdDefaults" and the three default variables,
// on well-formed stores and on stores that would lead a walk outside them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/efi_guids.h"
#include "profile/nvar_store.h"
#include "setup/standard_defaults.h"
#include "support/sim_platform.h"

using profile::Bytes;
using profile::NvarRecord;
using testing_support::MakeVariable;
using testing_support::SimPlatform;

namespace {

// Each byte is one more than the last, modulo 256, so a shifted or shortened copy compares
// unequal: with fill 1, byte 0 is 1 and byte 255 is 0. Different fills tell two records apart.
Bytes SetupData(uint8_t fill, size_t size = 415) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(fill + i);
  return data;
}

// Appends the terminating zero, which the published language value must include.
Bytes Text(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// A given size replaces the one the store builder would state for the record, which lets a test
// lie about its length while the data stays intact.
NvarRecord Record(std::string name, Bytes data, std::optional<uint16_t> size = std::nullopt) {
  NvarRecord record;
  record.name = std::move(name);
  record.data = std::move(data);
  record.size = size;
  return record;
}

// The bytes stand in for a whole record, header included, so the signature and size can be broken
// or cut off.
NvarRecord RawRecord(Bytes bytes) {
  NvarRecord record;
  record.raw = std::move(bytes);
  return record;
}

// What the three default variables hold after one publication; nullopt when not written.
struct Published {
  std::optional<Bytes> setup, lang, timeout;
};

Published Only(std::optional<Bytes> lang, std::optional<Bytes> timeout) {
  Published p;
  p.lang = std::move(lang);
  p.timeout = std::move(timeout);
  return p;
}

// Runs one publication on a fresh machine, with no "StdDefaults" variable at all when store is
// nullopt. The variables are read back while the platform still exists, and the pool check applies
// to every store, including the missing and malformed ones.
Published Publish(const std::optional<Bytes>& store) {
  profile::Profile machine;
  if (store) {
    machine.variables.push_back(MakeVariable(u"StdDefaults", gStdDefaultsGuid, 0x3, *store));
  }
  SimPlatform platform(machine);
  PublishStandardDefaults();
  Published out;
  auto read = [&](const std::u16string& name, std::optional<Bytes>& into) {
    Bytes data;
    uint32_t attributes = 0;
    if (platform.ReadVariable(name, gEfiGlobalVariableGuid, &data, &attributes)) {
      EXPECT_EQ(attributes, 0x6u) << "volatile, boot-service and run-time access";
      into = data;
    }
  };
  read(u"SetupDefault", out.setup);
  read(u"PlatformLangDefault", out.lang);
  read(u"TimeOutDefault", out.timeout);
  EXPECT_TRUE(platform.firmware().OutstandingPool().empty()) << "the store copy is freed";
  return out;
}

// "Lang" is a decoy that must not be taken for "PlatformLang". The Timeout record carries three
// bytes, of which the first two are published.
TEST(PublishStandardDefaults, PicksTheThreeRecordsInAnyOrder) {
  Bytes store = profile::BuildNvarStore({Record("Timeout", {5, 0, 9}), Record("Lang", Text("eng")),
                                         Record("Setup", SetupData(1)),
                                         Record("PlatformLang", Text("en-US"))});
  Published p = Publish(store);
  EXPECT_EQ(p.setup, SetupData(1));
  EXPECT_EQ(p.lang, Text("en-US")) << "6 bytes: the text and its terminator";
  EXPECT_EQ(p.timeout, (Bytes{5, 0}));
}

// Fields left nullopt in the expected value must not be written at all. The walk keeps going after
// a match, so a later Timeout replaces an earlier one, but a record without the NVAR signature
// stops it, and the "fr" behind it is never seen.
TEST(PublishStandardDefaults, SelectsRecordsByTheirWholeName) {
  struct Case {
    const char* name;
    std::vector<NvarRecord> records;
    Published expected;
  };
  const Case cases[] = {
      {"a longer name is another variable",
       {Record("SetupX", SetupData(1)), Record("Timeouts", {1, 0})},
       Published()},
      {"the later of two Timeout records",
       {Record("Timeout", {1, 0}), Record("Timeout", {2, 0})},
       Only(std::nullopt, Bytes{2, 0})},
      {"a bad second record ends the walk",
       {Record("Timeout", {1, 0}), RawRecord({'X', 'V', 'A', 'R', 20, 0}),
        Record("PlatformLang", Text("fr"))},
       Only(std::nullopt, Bytes{1, 0})},
      {"the language text ends at its first zero",
       {Record("PlatformLang", {'d', 'e', 0, 'x', 0})},
       Only(Text("de"), std::nullopt)},
  };
  for (const Case& c : cases) {
    Published p = Publish(profile::BuildNvarStore(c.records));
    EXPECT_EQ(p.setup, c.expected.setup) << c.name;
    EXPECT_EQ(p.lang, c.expected.lang) << c.name;
    EXPECT_EQ(p.timeout, c.expected.timeout) << c.name;
  }
}

TEST(PublishStandardDefaults, NeverReadsOutsideTheStore) {
  const Bytes good = profile::BuildNvarStore({Record("Timeout", {7, 0})});
  // Puts a good Timeout of {7, 0} ahead of the malformed tail. Tails that carry a Timeout use 9,
  // so a published 7 shows both that the walk got as far as the good record and that the bad one
  // was not used.
  auto with = [&](std::vector<NvarRecord> tail) {
    std::vector<NvarRecord> records = {Record("Timeout", {7, 0})};
    records.insert(records.end(), tail.begin(), tail.end());
    return profile::BuildNvarStore(records);
  };
  // Built by hand: the header states 40 bytes, but only 16 follow the good record, 11 up to the
  // name and 5 for "Setup". Neither the stated size nor a search for the name's zero may lead past
  // the end.
  Bytes unterminated = good;
  unterminated.insert(unterminated.end(), {'N', 'V', 'A', 'R', 40, 0, 0, 0, 0, 0, 0});
  unterminated.insert(unterminated.end(), {'S', 'e', 't', 'u', 'p'});
  struct Case {
    const char* name;
    std::optional<Bytes> store;
    bool timeout;
  };
  // The last column tells whether the leading Timeout survives; it is false only where no valid
  // first record exists. The short-data cases sit just under a limit: 414 bytes where Setup needs
  // 415, and one byte where Timeout needs two.
  const Case cases[] = {
      {"no store", std::nullopt, false},
      {"store not starting with NVAR", Bytes{'N', 'V', 'A', 'X', 0, 0}, false},
      {"store of two bytes", Bytes{'N', 'V'}, false},
      {"a record of size 0 ends the walk", with({Record("Timeout", {9, 0}, 0)}), true},
      {"a record of size 5 ends the walk", with({Record("Timeout", {9, 0}, 5)}), true},
      {"a record past the end of the store", with({Record("Timeout", {9, 0}, 0x200)}), true},
      {"a name without its terminator at the end of the store", unterminated, true},
      {"a Setup record of 414 data bytes", with({Record("Setup", SetupData(3, 414))}), true},
      {"a Timeout record of one data byte", with({Record("Timeout", {9})}), true},
      {"a language without terminator", with({Record("PlatformLang", {'e', 'n'})}), true},
      {"NVAR cut off after its signature", with({RawRecord({'N', 'V', 'A', 'R', 0x30})}), true},
  };
  for (const Case& c : cases) {
    Published p = Publish(c.store);
    EXPECT_FALSE(p.setup) << c.name;
    EXPECT_FALSE(p.lang) << c.name;
    EXPECT_EQ(p.timeout.has_value(), c.timeout) << c.name;
    if (c.timeout && p.timeout) {
      EXPECT_EQ(*p.timeout, (Bytes{7, 0})) << c.name;
    }
  }
}

// The later record wins only if it is usable: one of 100 bytes is skipped and does not clear the
// value found before it.
TEST(PublishStandardDefaults, AShortSetupRecordKeepsAnEarlierGoodOne) {
  Published p = Publish(
      profile::BuildNvarStore({Record("Setup", SetupData(1)), Record("Setup", SetupData(9, 100))}));
  EXPECT_EQ(p.setup, SetupData(1));
}

}  // namespace
