#include "boot/elf_symbols.h"

#include "support/read_file.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace sim {
namespace {

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  std::string text = status == 0 && out ? out.get() : name;
  if (auto paren = text.find('('); paren != std::string::npos) {
    text.resize(paren);
  }
  return text;
}

// A driver module is a few MiB at most.
constexpr size_t kMaxModuleBytes = 256 << 20;

template <typename T>
const T* At(const std::string& path, const std::vector<uint8_t>& file, uint64_t offset,
            uint64_t count = 1) {
  if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) {
    throw std::runtime_error(path + ": truncated ELF file");
  }
  return reinterpret_cast<const T*>(file.data() + offset);
}

}  // namespace

ElfSymbols::ElfSymbols(const std::string& path) {
  const std::vector<uint8_t> file = ReadFileBounded(path, kMaxModuleBytes);
  const auto* header = At<Elf64_Ehdr>(path, file, 0);
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64) {
    throw std::runtime_error(path + ": not a 64-bit ELF file");
  }
  const auto* sections = At<Elf64_Shdr>(path, file, header->e_shoff, header->e_shnum);
  for (unsigned i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_SYMTAB || sections[i].sh_link >= header->e_shnum) {
      continue;
    }
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    const auto* syms = At<Elf64_Sym>(path, file, sections[i].sh_offset, count);
    for (size_t s = 0; s < count; ++s) {
      if (ELF64_ST_TYPE(syms[s].st_info) != STT_FUNC || syms[s].st_value == 0 ||
          syms[s].st_name >= strings.sh_size) {
        continue;
      }
      const char* name = At<char>(path, file, strings.sh_offset + syms[s].st_name);
      size_t room = strings.sh_size - syms[s].st_name;
      if (strnlen(name, room) == room) {
        continue;
      }
      symbols_.push_back(
          {syms[s].st_value, std::max<uint64_t>(syms[s].st_size, 1), Demangle(name)});
    }
  }
  std::sort(symbols_.begin(), symbols_.end(),
            [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
}

std::string ElfSymbols::NameAt(uint64_t offset) const {
  auto it = std::upper_bound(symbols_.begin(), symbols_.end(), offset,
                             [](uint64_t value, const Symbol& s) { return value < s.start; });
  if (it == symbols_.begin()) {
    return "";
  }
  --it;
  return offset < it->start + it->size ? it->name : "";
}

std::pair<uint64_t, uint64_t> ElfSymbols::RangeOf(const std::string& name) const {
  for (const Symbol& s : symbols_) {
    if (s.name == name) {
      return {s.start, s.start + s.size};
    }
  }
  return {0, 0};
}

}  // namespace sim
