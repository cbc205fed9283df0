// The state file of the variable store: the non-volatile variables, each as
//   GUID (16 bytes), attributes (u32), name length in UTF-16 units (u32), data length (u32),
//   name (UTF-16LE, no terminator), data,
// after a header of "SIMVARS1" and the count (u32), and followed by the CRC-32 of everything
// before it (u32). Every length is checked against the file before it is used.
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "firmware/atomic_file.h"
#include "support/read_file.h"
#include "firmware/variable_store.h"

namespace sim {

namespace {

// A full store with the per-variable overhead of the file fits well within this.
constexpr size_t kMaxStateFileBytes = 4 << 20;

constexpr char kMagic[8] = {'S', 'I', 'M', 'V', 'A', 'R', 'S', '1'};

// Lowest byte first on any host: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

// Reads the file's fields in order; every read is bounds-checked.
class Reader {
 public:
  // end marks where the fields stop, which lets the caller keep the trailing checksum out of
  // reach. The path and the bytes are held by reference and must outlive the reader.
  Reader(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, size_t end)
      : file_(file), bytes_(bytes), end_(end) {}
  const uint8_t* Take(size_t n, const char* what) {
    // pos_ never exceeds end_, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (n > end_ - pos_) {
      Fail(std::string("truncated ") + what);
    }
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }
  uint32_t U32(const char* what) {
    const uint8_t* p = Take(4, what);
    // The top byte is made unsigned before the shift, since as an int a value of 0x80 or more
    // would reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  bool AtEnd() const { return pos_ == end_; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(file_.string() + ": corrupt variable state file: " + what);
  }

 private:
  const std::filesystem::path& file_;
  const std::vector<uint8_t>& bytes_;
  size_t end_;
  size_t pos_ = 0;
};

// Reads the fields in exactly the order Serialize writes them; a change to one needs the same
// change in the other.
VariableStore::Entry ReadEntry(Reader& r) {
  VariableStore::Entry e;
  std::memcpy(&e.guid, r.Take(sizeof(EFI_GUID), "variable GUID"), sizeof(EFI_GUID));
  e.attributes = r.U32("attributes");
  uint32_t name_chars = r.U32("name length");
  uint32_t data_size = r.U32("data length");
  if (name_chars == 0 || data_size == 0) {
    r.Fail("variable with an empty name or no data");
  }
  // Refuses oversized lengths before the name is built or the data copied.
  if (name_chars > VariableStore::kMaxVariableSize || data_size > VariableStore::kMaxVariableSize) {
    r.Fail("variable larger than the store allows");
  }
  const uint8_t* name = r.Take(size_t{name_chars} * 2, "variable name");
  // Units are put together from single bytes, so neither the name's alignment in the file nor the
  // host's byte order matters.
  for (uint32_t i = 0; i < name_chars; ++i) {
    e.name.push_back(static_cast<char16_t>(name[2 * i] | name[2 * i + 1] << 8));
  }
  const uint8_t* data = r.Take(data_size, "variable data");
  e.data.assign(data, data + data_size);
  return e;
}

}  // namespace

// The variables to keep are gathered first because their count stands in front of them. Volatile
// ones are left out, and Deserialize refuses a file that contains one.
std::vector<uint8_t> VariableStore::Serialize() const {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  std::vector<Entry> kept;
  for (auto& e : Entries()) {
    if (e.attributes & EFI_VARIABLE_NON_VOLATILE) kept.push_back(std::move(e));
  }
  PutU32(out, static_cast<uint32_t>(kept.size()));
  for (const auto& e : kept) {
    const auto* g = reinterpret_cast<const uint8_t*>(&e.guid);
    out.insert(out.end(), g, g + sizeof(EFI_GUID));
    PutU32(out, e.attributes);
    PutU32(out, static_cast<uint32_t>(e.name.size()));
    PutU32(out, static_cast<uint32_t>(e.data.size()));
    for (char16_t c : e.name) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  // The checksum covers the magic and the count as well; it is computed before PutU32 appends its
  // own four bytes.
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

void VariableStore::Save(const std::filesystem::path& file) const {
  WriteFileAtomically(file, Serialize());
}

void VariableStore::Load(const std::filesystem::path& file) {
  Deserialize(ReadFileBounded(file, kMaxStateFileBytes), file);
}

// Checks the frame first (size, magic, checksum), then feeds each entry to a temporary store
// through Set, so that the store's own rules apply to file contents too. vars_ is replaced at the
// very end, so a throw leaves the present variables as they were.
void VariableStore::Deserialize(const std::vector<uint8_t>& bytes,
                                const std::filesystem::path& file) {
  // The minimum is 16 bytes: magic 8, count 4, checksum 4. It also keeps the subtraction below
  // from wrapping.
  if (bytes.size() < sizeof kMagic + 8) {
    Reader(file, bytes, 0).Fail("too short to hold a header and a checksum");
  }
  size_t body = bytes.size() - 4;
  Reader r(file, bytes, body);
  // Comparing the magic before the checksum lets a file of another kind be reported as such and
  // not as a damaged one.
  if (std::memcmp(r.Take(sizeof kMagic, "header"), kMagic, sizeof kMagic) != 0) {
    r.Fail("not a variable state file (bad magic)");
  }
  const uint8_t* c = bytes.data() + body;
  uint32_t stored = c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24;
  if (stored != Crc32(bytes.data(), body)) {
    r.Fail("checksum mismatch");
  }
  uint32_t count = r.U32("variable count");
  VariableStore loaded;
  // The count is not used to reserve memory. One that is too high ends in a "truncated" error at
  // the first entry that is not there.
  for (uint32_t i = 0; i < count; ++i) {
    Entry e = ReadEntry(r);
    if ((e.attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
      r.Fail("volatile variable in the state file");
    }
    // A size query with no buffer: any answer but EFI_NOT_FOUND means that this name and GUID came
    // earlier in the file. Asking before Set reports the repeat instead of passing it on as an
    // update.
    UINTN probe = 0;
    if (loaded.Get(e.name, e.guid, nullptr, &probe, nullptr) != EFI_NOT_FOUND) {
      r.Fail("duplicate variable");
    }
    if (EFI_ERROR(loaded.Set(e.name, e.guid, e.attributes, e.data.size(), e.data.data()))) {
      r.Fail("variable the store would refuse (attributes or size)");
    }
  }
  // Catches a count that is too low, such as 1 in front of two entries.
  if (!r.AtEnd()) {
    r.Fail("bytes after the last variable");
  }
  vars_ = std::move(loaded.vars_);
}

}  // namespace sim
