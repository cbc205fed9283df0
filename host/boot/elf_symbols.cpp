#include "boot/elf_symbols.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "support/read_file.h"

namespace sim {
namespace {

// The demangled name, or the symbol's own name up to any compiler suffix ("Foo.cold") when it
// is not a mangled one.
std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  if (status == 0 && out) {
    return out.get();
  }
  std::string text = name;
  if (auto dot = text.find('.'); dot != std::string::npos && dot > 0) {
    text.resize(dot);
  }
  return text;
}

// A driver module's tables are a few hundred KiB at most.
constexpr uint64_t kMaxTableBytes = 64 << 20;

class ElfFile {
 public:
  explicit ElfFile(const std::string& path) : path_(path) {
    CheckRegularFile(path);  // a named pipe would hold the open below
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
    }
  }
  ~ElfFile() { close(fd_); }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  // `size` bytes at `offset`, all of them or an error naming the file.
  void ReadAt(uint64_t offset, void* to, uint64_t size) const {
    if (size > kMaxTableBytes) throw std::runtime_error(path_ + ": ELF table too large");
    auto* out = static_cast<char*>(to);
    while (size > 0) {
      ssize_t n = pread(fd_, out, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error(path_ + ": truncated ELF file");
      out += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<uint64_t>(n);
    }
  }
  template <typename T>
  std::vector<T> ReadArray(uint64_t offset, uint64_t count) const {
    if (count > kMaxTableBytes / sizeof(T))
      throw std::runtime_error(path_ + ": ELF table too large");
    std::vector<T> items(count);
    ReadAt(offset, items.data(), count * sizeof(T));
    return items;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

namespace {

// The head of a mangled name, "_Z[N{anonymous namespaces}][L]<length><identifier>": its first
// identifier and what follows it, or nullopt for another form.
struct MangledHead {
  bool nested = false;        // "_ZN": a nested name
  size_t anonymous = 0;       // anonymous namespaces it starts with
  bool leading_zero = false;  // the length written with a leading 0
  std::string_view name;      // the identifier
  std::string_view rest;      // what follows the identifier
};

std::optional<MangledHead> ReadHead(std::string_view rest) {
  static constexpr std::string_view kAnonymous = "12_GLOBAL__N_1";
  if (rest.substr(0, 2) != "_Z") return std::nullopt;
  rest.remove_prefix(2);
  MangledHead head;
  head.nested = !rest.empty() && rest.front() == 'N';
  if (head.nested) {
    rest.remove_prefix(1);
    for (; rest.substr(0, kAnonymous.size()) == kAnonymous; ++head.anonymous) {
      rest.remove_prefix(kAnonymous.size());
    }
  }
  if (!rest.empty() && rest.front() == 'L') rest.remove_prefix(1);
  size_t length = 0, digits = 0;
  while (digits < rest.size() && digits < 6 && rest[digits] >= '0' && rest[digits] <= '9') {
    length = length * 10 + static_cast<size_t>(rest[digits++] - '0');
  }
  if (digits == 0 || length == 0 || length > rest.size() - digits) return std::nullopt;
  head.leading_zero = rest.front() == '0';
  head.name = rest.substr(digits, length);
  head.rest = rest.substr(digits + length);
  return head;
}

// The plain name of the forms read off without demangling: a function or object of the global
// namespace or of anonymous ones, neither a template nor ABI-tagged, nor a clone. Nullopt for
// every other form.
std::optional<std::string_view> ReadPlainName(std::string_view mangled) {
  if (mangled.find('.') != std::string_view::npos) return std::nullopt;
  const auto head = ReadHead(mangled);
  if (!head || head->leading_zero || (head->nested && head->anonymous == 0)) return std::nullopt;
  std::string_view rest = head->rest;
  if (head->nested) {
    if (rest.empty() || rest.front() != 'E') return std::nullopt;
    rest.remove_prefix(1);
  }
  // Template arguments and ABI tags belong to the plain name; the parameter types do not.
  if (!rest.empty() && (rest.front() == 'I' || rest.front() == 'B')) return std::nullopt;
  return head->name;
}

}  // namespace

std::optional<std::string_view> LeadingIdentifier(const char* mangled) {
  const std::string_view name = mangled;
  if (name.substr(0, 2) != "_Z") return name;
  if (const auto head = ReadHead(name)) return head->name;
  return std::nullopt;
}

std::string PlainSymbolName(const char* mangled) {
  if (const auto name = ReadPlainName(mangled)) return std::string(*name);
  return PlainFunctionName(Demangle(mangled));
}

std::string PlainFunctionName(const std::string& demangled) {
  static constexpr std::string_view kAnonymous = "(anonymous namespace)::";
  std::string text = demangled;
  if (auto clone = text.find(" [clone "); clone != std::string::npos) {
    text.resize(clone);
  }
  for (size_t at; (at = text.find(kAnonymous)) != std::string::npos;) {
    text.erase(at, kAnonymous.size());
  }
  // The parameter list begins at the first '(' outside template arguments; a template
  // function's return type ends at the last space before its name.
  int depth = 0;
  size_t name_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      --depth;
    } else if (depth == 0 && c == ' ') {
      name_start = i + 1;
    } else if (depth == 0 && c == '(') {
      text.resize(i);
      break;
    }
  }
  return text.substr(std::min(name_start, text.size()));
}

ElfSymbols::ElfSymbols(const std::string& path) {
  ElfFile file(path);
  Elf64_Ehdr header;
  file.ReadAt(0, &header, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    throw std::runtime_error(path + ": not a 64-bit ELF file");
  }
  const auto sections = file.ReadArray<Elf64_Shdr>(header.e_shoff, header.e_shnum);
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) {
      continue;
    }
    const Elf64_Shdr& names = sections[table.sh_link];
    const auto syms = file.ReadArray<Elf64_Sym>(table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
    // Only one symbol table is taken; its strings end with a terminator so no name runs past.
    strings_.resize(names.sh_size + 1);  // the terminator included, so the text is not moved
    file.ReadAt(names.sh_offset, strings_.data(), names.sh_size);
    strings_.back() = '\0';
    symbols_.reserve(syms.size());
    for (const Elf64_Sym& s : syms) {
      const unsigned type = ELF64_ST_TYPE(s.st_info);
      if ((type != STT_FUNC && type != STT_OBJECT) || s.st_value == 0 ||
          s.st_name >= names.sh_size) {
        continue;
      }
      const bool global = ELF64_ST_BIND(s.st_info) != STB_LOCAL;
      Symbol symbol{s.st_value, s.st_size, s.st_name, global};
      NoteLeading(symbol);
      if (type == STT_FUNC) {
        symbol.size = std::max<uint64_t>(symbol.size, 1);
        symbols_.push_back(symbol);
      } else {
        data_.push_back(symbol);
      }
    }
    break;
  }
  std::sort(symbols_.begin(), symbols_.end(),
            [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
  demangled_.resize(symbols_.size());
  done_.resize(symbols_.size());
}

void ElfSymbols::NoteLeading(Symbol& s) const {
  const char* mangled = strings_.c_str() + s.name;
  if (std::strchr(mangled, '.') != nullptr) {
    s.leading_size = kClone;
  } else if (const auto leading = LeadingIdentifier(mangled)) {
    s.leading = static_cast<uint32_t>(leading->data() - strings_.c_str());
    s.leading_size = static_cast<uint32_t>(leading->size());
  }
}

const std::string& ElfSymbols::Demangled(size_t index) const {
  if (!done_[index]) {
    demangled_[index] = PlainSymbolName(strings_.c_str() + symbols_[index].name);
    done_[index] = true;
  }
  return demangled_[index];
}

const std::string& ElfSymbols::NameAt(uint64_t offset) const {
  static const std::string kNone;
  auto it = std::upper_bound(symbols_.begin(), symbols_.end(), offset,
                             [](uint64_t value, const Symbol& s) { return value < s.start; });
  if (it == symbols_.begin()) {
    return kNone;
  }
  --it;
  return offset < it->start + it->size ? Demangled(static_cast<size_t>(it - symbols_.begin()))
                                       : kNone;
}

ElfSymbols::Found ElfSymbols::Find(const std::string& name, Kind kind) const {
  Found found;
  bool found_global = false;
  const bool qualified = name.find("::") != std::string::npos;
  for (const Symbol& s : kind == Kind::kFunction ? symbols_ : data_) {
    if (s.leading_size == kClone) continue;
    const char* mangled = strings_.c_str() + s.name;
    // Only candidates are demangled: a symbol whose leading identifier is the name, or, where
    // that says nothing, one whose mangled name holds the plain one.
    if (!qualified && s.leading_size != kUnknown) {
      if (std::string_view(strings_).substr(s.leading, s.leading_size) != name) continue;
    } else if (std::strstr(mangled, name.c_str()) == nullptr) {
      continue;
    }
    if (PlainSymbolName(mangled) != name) continue;
    if (found.outcome == Found::kMissing || (s.global && !found_global)) {
      found = {Found::kFound, s.start, s.size};
      found_global = s.global;
    } else if (s.global == found_global) {
      found.outcome = Found::kAmbiguous;
    }
  }
  return found;
}

}  // namespace sim
