/*
 * Resolves a fixed set of driver symbols to address ranges in the loaded module and reads its hook
 * lists out of memory. One table states each symbol's name, form and least size, and compile-time
 * checks tie its order to the Observed enumeration so that it can be indexed directly. The
 * constructor does all the work and throws at the first symbol that does not fit, so a finished
 * object has every one resolved. The module must already be mapped at `base`, with its pointers
 * relocated, since hook entries are read through real addresses.
 */
#include "boot/observed_symbols.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "decode/hook_lists.h"
#include "decode/smbios_update_modes.h"

namespace sim {
namespace {

// A hook list is looked up as data like kData, but its entries are also read.
enum class Form { kFunction, kHookList, kData };

struct Declared {
  Observed symbol;
  const char* name;
  Form form;
  size_t min_size;  // bytes the host reads from a data symbol
};

// Functions need no minimum size because only their addresses are used. A hook list needs at least
// one pointer, the null entry that ends even an empty list.
constexpr Declared kDeclared[] = {
    {Observed::kEntryPoint, "PlatformDriverEntryPoint", Form::kFunction, 0},
    {Observed::kRunHookList, "RunHookList", Form::kFunction, 0},
    {Observed::kInitHookList, "InitHookList", Form::kHookList, sizeof(decode::HookFunction)},
    {Observed::kLegacyBootHookList, "LegacyBootHookList", Form::kHookList,
     sizeof(decode::HookFunction)},
    {Observed::kReadyToBootHookList, "ReadyToBootHookList", Form::kHookList,
     sizeof(decode::HookFunction)},
    {Observed::kAcpiReadyHookList, "AcpiReadyHookList", Form::kHookList,
     sizeof(decode::HookFunction)},
    {Observed::kSmbiosLastUpdate, "gSmbiosLastUpdate", Form::kData,
     sizeof(decode::SmbiosUpdateRecord)},
    {Observed::kUpdateSmbiosStructure, "UpdateSmbiosStructure", Form::kFunction, 0},
    {Observed::kProgramPlatformOnReadyToBoot, "ProgramPlatformOnReadyToBoot", Form::kFunction, 0},
    {Observed::kUpdateHardwareSignature, "UpdateHardwareSignature", Form::kFunction, 0},
};
// The count alone would let one symbol appear twice and another be left out; together with the
// order check below it proves that each has exactly one row.
static_assert(std::size(kDeclared) == static_cast<size_t>(Observed::kCount),
              "every observed symbol declared once");

constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kDeclared); ++i) {
    if (static_cast<size_t>(kDeclared[i].symbol) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "the table is in the order of Observed");

[[noreturn]] void LoadError(const std::string& path, const char* name, const std::string& why) {
  throw std::runtime_error("driver module " + path + ": observed symbol " + name + " " + why);
}

// The list's entries up to its null one, read within the symbol's size.
std::vector<const void*> ReadHookList(uintptr_t address, uint64_t size, const std::string& path,
                                      const char* name) {
  std::vector<const void*> hooks;
  // Stops before a partial entry: with 8-byte pointers and a size of 20, it reads at 0 and 8 but
  // not at 16, which would end at 24.
  for (uint64_t at = 0; at + sizeof(decode::HookFunction) <= size;
       at += sizeof(decode::HookFunction)) {
    decode::HookFunction hook;
    std::memcpy(&hook, reinterpret_cast<const void*>(address + at), sizeof hook);
    // The null entry is not part of the result, so a list of A, B, null gives two hooks.
    if (hook == nullptr) return hooks;
    hooks.push_back(reinterpret_cast<const void*>(hook));
  }
  // Reached when the symbol's bytes run out before a null entry. LoadError does not return, so the
  // function needs no return value here.
  LoadError(path, name,
            "has no terminating null entry within its " + std::to_string(size) + " bytes");
}

}  // namespace

ObservedSymbols::ObservedSymbols(const ElfSymbols& symbols, uintptr_t base,
                                 const std::string& module_path) {
  for (const Declared& d : kDeclared) {
    const auto kind =
        d.form == Form::kFunction ? ElfSymbols::Kind::kFunction : ElfSymbols::Kind::kData;
    const ElfSymbols::Found found = symbols.Find(d.name, kind);
    if (found.outcome == ElfSymbols::Found::kMissing) {
      LoadError(module_path, d.name, "is missing");
    }
    if (found.outcome == ElfSymbols::Found::kAmbiguous) {
      LoadError(module_path, d.name, "names more than one symbol");
    }
    // Must come before the hook list is read.
    if (found.size < d.min_size) {
      LoadError(module_path, d.name,
                "holds " + std::to_string(found.size) + " bytes, fewer than the " +
                    std::to_string(d.min_size) + " the host reads");
    }
    const uintptr_t address = base + found.start;
    // The end is one past the symbol's last byte: a start of 0x1000 and a size of 0x20 give 0x1000
    // to 0x1020.
    resolved_[Index(d.symbol)] = {address, address + found.size};
    if (d.form == Form::kHookList) {
      hooks_[Index(d.symbol)] = ReadHookList(address, found.size, module_path, d.name);
    }
  }
}

// Relies on row i describing symbol i. The argument must be a real symbol, not kCount, which would
// index past the table.
const char* ObservedSymbols::Name(Observed symbol) {
  return kDeclared[Index(symbol)].name;
}

}  // namespace sim
