// The driver's symbols the host reads, declared in one table: the entry point it calls, the hook
// lists and their runner it watches, and the record and functions the report looks at. They are
// resolved once, when the module loads; a module that lacks one of them does not load, so that a
// renamed symbol cannot leave a part of the report silently empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "boot/elf_symbols.h"

namespace sim {

enum class Observed : size_t {
  kEntryPoint,
  kRunHookList,
  kInitHookList,
  kLegacyBootHookList,
  kReadyToBootHookList,
  kAcpiReadyHookList,
  kSmbiosLastUpdate,
  kUpdateSmbiosStructure,
  kProgramPlatformOnReadyToBoot,
  kUpdateHardwareSignature,
  kCount
};

// The hook lists, in the order the trace tries them.
inline constexpr Observed kHookLists[] = {Observed::kInitHookList, Observed::kLegacyBootHookList,
                                          Observed::kReadyToBootHookList,
                                          Observed::kAcpiReadyHookList};

class ObservedSymbols {
 public:
  ObservedSymbols() = default;
  // Resolves every declared symbol of the module loaded at `base`; throws std::runtime_error
  // naming the symbol and `module_path` when one is missing, ambiguous or smaller than what the
  // host reads of it, and when a hook list has no terminating null entry.
  ObservedSymbols(const ElfSymbols& symbols, uintptr_t base, const std::string& module_path);

  static const char* Name(Observed symbol);
  // Where the symbol is in the loaded module.
  const void* Address(Observed symbol) const {
    return reinterpret_cast<const void*>(resolved_[Index(symbol)].first);
  }
  // Address range [first, second) of an observed function.
  std::pair<uintptr_t, uintptr_t> Range(Observed symbol) const { return resolved_[Index(symbol)]; }
  // The functions of a hook list, in order, without its terminating null entry.
  const std::vector<const void*>& HookList(Observed list) const { return hooks_[Index(list)]; }

 private:
  static size_t Index(Observed symbol) { return static_cast<size_t>(symbol); }

  std::array<std::pair<uintptr_t, uintptr_t>, static_cast<size_t>(Observed::kCount)> resolved_{};
  std::array<std::vector<const void*>, static_cast<size_t>(Observed::kCount)> hooks_;
};

}  // namespace sim
