// Function and data symbols of an ELF file, so that code addresses of the loaded driver can be
// named in reports (static functions included, which the dynamic symbol table does not carry)
// and the symbols the host observes can be found with their sizes.
//
// Only the symbol and string tables are read, and a name is demangled the first time it is
// asked for: a run names a few dozen of the module's functions, not all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// A function's name as a report shows it: the demangled name without its parameter list, its
// return type, compiler clone suffixes and "(anonymous namespace)::" ("ReadOptVar" for
// "(anonymous namespace)::ReadOptVar()"). Other namespaces and template arguments stay.
std::string PlainFunctionName(const std::string& demangled);

// A symbol's plain name: PlainFunctionName of its demangled name. The common forms (a function
// or object of the global namespace or of anonymous ones, neither a template nor ABI-tagged) are
// read off the mangled name without demangling it.
std::string PlainSymbolName(const char* mangled);

// The identifier a look-up by an unqualified plain name can be settled on without demangling:
// for a name in the global namespace or in anonymous ones ("_Z11RunHookListPv",
// "_ZN12_GLOBAL__N_14ReadEv", "_ZL4Readv") the first identifier after them, for an unmangled
// name the name itself. Whenever a symbol's plain name is an unqualified name, that name is
// what this gives, or nullopt for a form it does not take apart (local entities, special names).
std::optional<std::string_view> LeadingIdentifier(const char* mangled);

class ElfSymbols {
 public:
  enum class Kind { kFunction, kData };
  // What a look-up by name found: one symbol, none, or several (of equal binding) to choose from.
  struct Found {
    enum Outcome { kFound, kMissing, kAmbiguous } outcome = kMissing;
    uint64_t start = 0;  // offset relative to the load base
    uint64_t size = 0;
  };

  ElfSymbols() = default;
  explicit ElfSymbols(const std::string& path);  // throws std::runtime_error on a bad file
  // Name of the function whose range holds the offset (relative to the load base), or "".
  const std::string& NameAt(uint64_t offset) const;
  // The symbol of that kind whose plain name is `name`. A global symbol is preferred to local
  // ones; compiler clones and aliases ("Foo.part.0") are never taken for the symbol itself.
  Found Find(const std::string& name, Kind kind) const;

 private:
  struct Symbol {
    uint64_t start;
    uint64_t size;
    uint32_t name;  // offset of the mangled name in strings_
    bool global;
    // What Find settles on without demangling (LeadingIdentifier in the source): the offset and
    // size in strings_ of the name's leading identifier, kUnknown where the form gives none,
    // kClone for a compiler clone or alias ("Foo.part.0").
    uint32_t leading = 0;
    uint32_t leading_size = kUnknown;
  };
  static constexpr uint32_t kUnknown = 0xFFFFFFFF, kClone = 0xFFFFFFFE;
  void NoteLeading(Symbol& s) const;
  const std::string& Demangled(size_t index) const;

  std::vector<Symbol> symbols_;  // functions, sorted by start
  std::vector<Symbol> data_;     // data objects
  std::string strings_;          // the symbol string table, zero-terminated names
  mutable std::vector<std::string> demangled_;
  mutable std::vector<bool> done_;
};

}  // namespace sim
