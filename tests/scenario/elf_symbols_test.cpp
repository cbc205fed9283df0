// Naming the driver module's symbols: the leading identifier that settles a look-up by plain
// name without demangling, on the mangled forms a module holds.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boot/driver_module.h"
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

// The plain name through the demangler, as a report named every symbol before names were read
// off the mangled forms.
std::string DemangledPlainName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string text = status == 0 && out ? out.get() : mangled;
  if (const size_t dot = text.find('.'); status != 0 && dot != std::string::npos && dot > 0) {
    text.resize(dot);
  }
  return sim::PlainFunctionName(text);
}

// Every symbol name of an ELF file's symbol table.
std::vector<std::string> SymbolNames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return names;
  std::memcpy(&header, file.data(), sizeof header);
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr table, strings;
    std::memcpy(&table, file.data() + header.e_shoff + i * sizeof table, sizeof table);
    if (table.sh_type != SHT_SYMTAB) continue;
    std::memcpy(&strings, file.data() + header.e_shoff + table.sh_link * sizeof strings,
                sizeof strings);
    for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + table.sh_offset + at, sizeof sym);
      if (sym.st_name < strings.sh_size)
        names.emplace_back(file.data() + strings.sh_offset + sym.st_name);
    }
  }
  return names;
}

// Names read off the mangled forms are the demangler's, on the forms taken apart and on those
// left to it, and on every symbol of the driver module.
TEST(ElfSymbols, PlainSymbolNamesAreTheDemangledOnes) {
  std::vector<std::string> names = {
      "PlatformDriverEntryPoint",
      "_Z11RunHookListPKPFmPvS_ES_S_",
      "_ZL4Readv",
      "_ZN12_GLOBAL__N_14ReadEv",
      "_ZN12_GLOBAL__N_112_GLOBAL__N_14ReadEv",
      "_ZN12_GLOBAL__N_1L5TableE",
      "_ZL5table",
      "_ZN12_GLOBAL__N_15Class6methodEv",  // a member: qualified
      "_ZN12_GLOBAL__N_15ClassC2Ev",       // a constructor
      "_ZN3sim4FindEv",
      "_ZNK3sim4Find3GetEv",
      "_Z3maxIiET_S0_S0_",  // a template: its arguments stay
      "_Z4NameB5cxx11v",    // an ABI tag stays
      "_Z10FillMemoryPvmh.localalias",
      "_Z3Foov.part.0",
      "_ZZ3foovE1x",
      "_ZGVZ3foovE1x",
      "_ZTV3Foo",
      "_Z",
      "_Z9Short",
      "_Z0x",
      "_Z01av",
  };
  const std::vector<std::string> module = SymbolNames(sim::DefaultDriverModulePath());
  ASSERT_GT(module.size(), 100u);
  names.insert(names.end(), module.begin(), module.end());
  for (const std::string& name : names) {
    EXPECT_EQ(sim::PlainSymbolName(name.c_str()), DemangledPlainName(name.c_str())) << name;
  }
}

}  // namespace
