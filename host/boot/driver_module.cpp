/*
 * Loads the driver as a shared object and snapshots its writable segments right after loading.
 * LoadOnce keeps one image per canonical path in a process-wide map, and each DriverModule points
 * into that image instead of owning one. Reset copies the snapshot back over the live data and
 * belongs before each boot. Objects for the same path therefore share one driver state, and
 * resetting one resets it for the others.
 */
#include "boot/driver_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace sim {
namespace {

struct SegmentSearch {
  uintptr_t base;
  std::vector<std::pair<uintptr_t, size_t>> writable;
  uintptr_t end = 0;
};

int CollectSegments(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<SegmentSearch*>(data);
  // The loader calls this for each loaded object; the load base picks out the module.
  if (info->dlpi_addr != search->base) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) {
      continue;
    }
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    // The memory size includes the bss, which the file size would miss.
    search->end = std::max<uintptr_t>(search->end, start + ph.p_memsz);
    if (ph.p_flags & PF_W) {
      search->writable.emplace_back(start, ph.p_memsz);
    }
  }
  // A non-zero result ends the iteration, as the module has been found.
  return 1;
}

// Copies that neither the compiler nor the address sanitizer turn into library calls: the
// module's data segment holds sanitizer red zones between its globals. Whole words where both
// sides allow, bytes around them.
__attribute__((no_sanitize("address"))) void CopyRaw(volatile uint8_t* to,
                                                     const volatile uint8_t* from, size_t n) {
  constexpr size_t kWord = sizeof(uint64_t);
  size_t i = 0;
  const auto misalignment = [](const volatile uint8_t* p) {
    return reinterpret_cast<uintptr_t>(p) % kWord;
  };
  // Words work just when both pointers are equally far from an 8-byte boundary. With both at
  // offset 3, five single bytes reach the boundary, and the last loop copies the remainder.
  if (misalignment(to) == misalignment(from)) {
    for (; i < n && misalignment(to + i) != 0; ++i) to[i] = from[i];
    for (; i + kWord <= n; i += kWord) {
      *reinterpret_cast<volatile uint64_t*>(to + i) =
          *reinterpret_cast<const volatile uint64_t*>(from + i);
    }
  }
  for (; i < n; ++i) to[i] = from[i];
}

// The first load of a module is the only moment its data is known to be pristine, so a module
// stays loaded for the life of the process and later DriverModule objects share that snapshot.
struct LoadedImage {
  void* handle = nullptr;
  uintptr_t base = 0;
  uintptr_t end = 0;
  EFI_IMAGE_ENTRY_POINT entry = nullptr;
  ObservedSymbols observed;
  std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> writable;
};

const LoadedImage& LoadOnce(const std::string& path, const ElfSymbols& symbols) {
  static std::mutex mutex;
  static std::map<std::string, LoadedImage> images;
  std::lock_guard<std::mutex> lock(mutex);
  // Different spellings of one path must share an entry, or a second snapshot would capture data
  // already changed by a boot.
  std::string key = std::filesystem::weakly_canonical(path).string();
  if (auto it = images.find(key); it != images.end()) {
    return it->second;
  }
  LoadedImage image;
  image.handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (image.handle == nullptr) {
    throw std::runtime_error("cannot load driver module " + path + ": " + dlerror());
  }
  link_map* map = nullptr;
  if (dlinfo(image.handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    dlclose(image.handle);
    throw std::runtime_error("driver module " + path + ": no link map");
  }
  try {
    // On failure the handle is closed and nothing is cached, so a later attempt starts afresh.
    image.observed = ObservedSymbols(symbols, map->l_addr, path);
  } catch (...) {
    dlclose(image.handle);
    throw;
  }
  image.entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(
      const_cast<void*>(image.observed.Address(Observed::kEntryPoint)));
  SegmentSearch search{map->l_addr, {}};
  dl_iterate_phdr(CollectSegments, &search);
  image.base = map->l_addr;
  image.end = search.end;
  for (auto [start, size] : search.writable) {
    std::vector<uint8_t> pristine(size);
    CopyRaw(pristine.data(), reinterpret_cast<uint8_t*>(start), size);
    image.writable.emplace_back(reinterpret_cast<uint8_t*>(start), std::move(pristine));
  }
  // Map nodes do not move when others are inserted, so the pointers that DriverModule keeps stay
  // valid.
  return images.emplace(key, std::move(image)).first->second;
}

}  // namespace

DriverModule::DriverModule(const std::string& path) : path_(path), symbols_(path) {
  const LoadedImage& image = LoadOnce(path, symbols_);
  base_ = image.base;
  end_ = image.end;
  entry_ = image.entry;
  observed_ = &image.observed;
  for (const auto& [address, pristine] : image.writable) {
    writable_.push_back({address, &pristine});
  }
}

// The module stays loaded; nothing is closed here.
DriverModule::~DriverModule() = default;

void DriverModule::Reset() {
  for (Segment& segment : writable_) {
    CopyRaw(segment.address, segment.pristine->data(), segment.pristine->size());
  }
}

std::string DriverModule::SymbolName(const void* address) const {
  if (!Contains(address)) {
    return "?";
  }
  // The symbol table is searched by offset from the load base, hence the subtraction.
  std::string name = symbols_.NameAt(reinterpret_cast<uintptr_t>(address) - base_);
  return name.empty() ? "?" : name;
}

std::string DefaultDriverModulePath() {
  // The environment takes precedence over the built-in path, and an empty value counts as unset.
  if (const char* env = std::getenv("PD_DRIVER_MODULE"); env != nullptr && *env != '\0') {
    return env;
  }
#ifdef PD_DRIVER_MODULE
  return PD_DRIVER_MODULE;
#else
  return "platform_driver.so";
#endif
}

}  // namespace sim
