// The driver as a loadable module: loaded once per process, and put back to its freshly loaded
// state before every simulated boot, as real firmware loads the image anew on each boot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boot/elf_symbols.h"
#include "boot/observed_symbols.h"
#include "platform/efi_tables.h"

namespace sim {

class DriverModule {
 public:
  // Throws std::runtime_error when the module cannot be loaded or lacks an observed symbol.
  explicit DriverModule(const std::string& path);
  ~DriverModule();
  DriverModule(const DriverModule&) = delete;
  DriverModule& operator=(const DriverModule&) = delete;

  // Restores the module's data and bss to what they held right after loading.
  void Reset();

  EFI_IMAGE_ENTRY_POINT entry_point() const { return entry_; }
  // The symbols the host reads, resolved when the module was loaded.
  const ObservedSymbols& observed() const { return *observed_; }
  // The function name behind a code address inside the module ("?" when unknown).
  std::string SymbolName(const void* address) const;
  bool Contains(const void* address) const {
    auto a = reinterpret_cast<uintptr_t>(address);
    return a >= base_ && a < end_;
  }
  const std::string& path() const { return path_; }

 private:
  struct Segment {
    uint8_t* address;
    const std::vector<uint8_t>* pristine;
  };
  std::string path_;
  ElfSymbols symbols_;
  uintptr_t base_ = 0;
  uintptr_t end_ = 0;
  EFI_IMAGE_ENTRY_POINT entry_ = nullptr;
  const ObservedSymbols* observed_ = nullptr;
  std::vector<Segment> writable_;
};

// Path of the module built beside the host programs (from PD_DRIVER_MODULE or the environment
// variable PD_DRIVER_MODULE).
std::string DefaultDriverModulePath();

}  // namespace sim
