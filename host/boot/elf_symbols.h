// Function symbols of an ELF file, so that code addresses of the loaded driver can be named in
// reports (static functions included, which the dynamic symbol table does not carry).
//
// Only the symbol and string tables are read, and a name is demangled the first time it is
// asked for: a run names a few dozen of the module's functions, not all of them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class ElfSymbols {
 public:
  ElfSymbols() = default;
  explicit ElfSymbols(const std::string& path);  // throws std::runtime_error on a bad file
  // Name of the function whose range holds the offset (relative to the load base), or "".
  const std::string& NameAt(uint64_t offset) const;
  // Offset range [first, second) of the function named `name`, or {0, 0}.
  std::pair<uint64_t, uint64_t> RangeOf(const std::string& name) const;

 private:
  struct Symbol {
    uint64_t start;
    uint64_t size;
    uint32_t name;  // offset of the mangled name in strings_
  };
  const std::string& Demangled(size_t index) const;

  std::vector<Symbol> symbols_;  // sorted by start
  std::string strings_;          // the symbol string table, zero-terminated names
  mutable std::vector<std::string> demangled_;
  mutable std::vector<bool> done_;
};

}  // namespace sim
