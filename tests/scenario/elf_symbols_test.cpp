// Naming the driver module's symbols: the leading identifier that settles a look-up by plain
// name without demangling, on the mangled forms a module holds.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "boot/elf_symbols.h"

namespace {

TEST(ElfSymbols, LeadingIdentifiersOfTheFormsAModuleHolds) {
  const struct {
    const char* mangled;
    std::optional<std::string_view> leading;
  } kCases[] = {
      {"PlatformDriverEntryPoint", "PlatformDriverEntryPoint"},  // C linkage, or a global object
      {"_Z11RunHookListPKPFmPvS_ES_S_", "RunHookList"},
      {"_ZL4Readv", "Read"},                 // internal linkage
      {"_ZN12_GLOBAL__N_14ReadEv", "Read"},  // anonymous namespace
      {"_ZN12_GLOBAL__N_112_GLOBAL__N_14ReadEv", "Read"},
      {"_ZN12_GLOBAL__N_1L5TableE", "Table"},
      {"_ZN3sim4FindEv", "sim"},        // qualified: never an unqualified name
      {"_Z3maxIiET_S0_S0_", "max"},     // a template's plain name has its arguments
      {"_ZZ3foovE1x", std::nullopt},    // a local entity
      {"_ZGVZ3foovE1x", std::nullopt},  // its guard variable
      {"_ZTV3Foo", std::nullopt},       // a special name
      {"_Z", std::nullopt},
      {"_Z9Short", std::nullopt},  // a length past the end
      {"_Z0x", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(sim::LeadingIdentifier(c.mangled), c.leading) << c.mangled;
  }
}

// Where the plain name is unqualified, the leading identifier is that name or gives no answer,
// so that the quick look-up never misses a symbol the demangled names would find.
TEST(ElfSymbols, TheLeadingIdentifierNeverContradictsAnUnqualifiedPlainName) {
  const struct {
    const char* mangled;
    const char* demangled;
  } kCases[] = {
      {"_Z11RunHookListPKPFmPvS_ES_S_",
       "RunHookList(unsigned long (* const*)(void*, void*), void*, void*)"},
      {"_ZN12_GLOBAL__N_112EcWaitStatusEthh",
       "(anonymous namespace)::EcWaitStatus(unsigned short, "
       "unsigned char, unsigned char)"},
      {"_ZL10FillRecordP6RECORD", "FillRecord(RECORD*)"},
      {"_ZGVZ3foovE1x", "guard variable for foo()::x"},
      {"gSmbiosLastUpdate", "gSmbiosLastUpdate"},
  };
  for (const auto& c : kCases) {
    const std::string plain = sim::PlainFunctionName(c.demangled);
    ASSERT_EQ(plain.find("::"), std::string::npos) << c.demangled;
    const auto leading = sim::LeadingIdentifier(c.mangled);
    EXPECT_TRUE(!leading || *leading == plain) << c.mangled << " " << plain;
  }
}

}  // namespace
