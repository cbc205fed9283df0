// The driver as a loadable module: loaded once per process, and put back to its freshly loaded
// state before every simulated boot, as real firmware loads the image anew on each boot.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "boot/elf_symbols.h"
#include "decode/hook_lists.h"
#include "core/platform/efi_tables.h"

namespace sim {

class DriverModule {
 public:
  explicit DriverModule(const std::string& path);  // throws std::runtime_error
  ~DriverModule();
  DriverModule(const DriverModule&) = delete;
  DriverModule& operator=(const DriverModule&) = delete;

  // Restores the module's data and bss to what they held right after loading.
  void Reset();

  EFI_IMAGE_ENTRY_POINT entry_point() const { return entry_; }
  // A hook list by its symbol name ("InitHookList", ...), or null when the module has none.
  const decode::HookFunction* HookListNamed(const char* name) const;
  // The function name behind a code address inside the module ("?" when unknown).
  std::string SymbolName(const void* address) const;
  bool Contains(const void* address) const {
    auto a = reinterpret_cast<uintptr_t>(address);
    return a >= base_ && a < end_;
  }
  // Address range [first, second) of the named function, or {0, 0}. Each name is looked up once.
  std::pair<uintptr_t, uintptr_t> FunctionRange(const std::string& name) const;
  // The address of an exported data symbol, or null when the module has none of that name.
  void* DataNamed(const char* name) const;
  const std::string& path() const { return path_; }

 private:
  struct Segment {
    uint8_t* address;
    const std::vector<uint8_t>* pristine;
  };
  std::string path_;
  ElfSymbols symbols_;
  void* handle_ = nullptr;
  uintptr_t base_ = 0;
  uintptr_t end_ = 0;
  EFI_IMAGE_ENTRY_POINT entry_ = nullptr;
  std::vector<Segment> writable_;
  mutable std::unordered_map<std::string, std::pair<uintptr_t, uintptr_t>> ranges_;
};

// Path of the module built beside the host programs (from PD_DRIVER_MODULE or the environment
// variable PD_DRIVER_MODULE).
std::string DefaultDriverModulePath();

}  // namespace sim
