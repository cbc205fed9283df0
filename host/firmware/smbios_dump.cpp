// SMBIOS dumps in the form `dmidecode --dump-bin` writes and `dmidecode --from-dump` reads: the
// entry point at offset 0 and the structure table at the address the entry point gives (32 in
// the files written here).
#include <cstring>
#include <stdexcept>
#include <string>

#include "firmware/atomic_file.h"
#include "support/read_file.h"
#include "firmware/smbios_store.h"

namespace sim {

namespace {

// A structure table is addressed by a 32-bit length at most; real ones are a few KiB.
constexpr size_t kMaxDumpBytes = 16 << 20;

// No table holds more structures: a 2.x entry point counts them in 16 bits, and 16-bit handles
// name no more. A 3.x dump of tiny structures would otherwise hold millions, each held, booted
// and reported one by one.
constexpr size_t kMaxStructures = 0xFFFF;

// Both entry points, 31 and 24 bytes, fit in front of kTableOffset; the bytes between stay zero in
// a written dump.
constexpr size_t kEntryPoint2Size = 0x1F;
constexpr size_t kEntryPoint3Size = 0x18;
constexpr size_t kTableOffset = 32;
constexpr uint8_t kEndOfTableType = 127;

class DumpError : public std::runtime_error {
 public:
  DumpError(const std::filesystem::path& file, const std::string& what)
      : std::runtime_error(file.string() + ": bad SMBIOS dump: " + what) {}
};

// Adds modulo 256. A region that includes its own checksum byte is valid when this gives 0.
uint8_t Sum(const uint8_t* p, size_t n) {
  uint8_t s = 0;
  for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + p[i]);
  return s;
}

// Copies instead of casting, because a field's offset in the buffer need not suit T's alignment.
// There is no bounds check: the caller must already know that at + sizeof(T) lies within b.
template <typename T>
T Get(const std::vector<uint8_t>& b, size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

template <typename T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// Where the table lies in the dump and how far to walk it. The walk ends at length or, when
// max_count is not 0, at that many structures if this comes first.
struct TableSpan {
  size_t offset;
  size_t length;
  size_t max_count;  // 0: no count given (3.x)
  SmbiosStore::EntryPointForm form;
};

// The length comes from the file itself, so it is checked against the buffer before Sum reads that
// many bytes.
void CheckEntryPoint(const std::filesystem::path& file, const std::vector<uint8_t>& b,
                     size_t length, size_t minimum) {
  if (length < minimum || length > b.size()) {
    throw DumpError(file, "entry point length " + std::to_string(length) + " out of range");
  }
  if (Sum(b.data(), length) != 0) {
    throw DumpError(file, "entry point checksum is wrong");
  }
}

// Address is checked first, so room is at least 1 and address + length, which could wrap, is never
// formed. In a 1000-byte file with the table at 32, room is 968: a length of 4096 is cut to 968
// with clamp and refused without it. max_count and form are left for the caller to fill in.
TableSpan CheckTableSpan(const std::filesystem::path& file, const std::vector<uint8_t>& b,
                         uint64_t address, uint64_t length, bool clamp) {
  if (address >= b.size()) {
    throw DumpError(file, "table address " + std::to_string(address) + " is outside the file");
  }
  uint64_t room = b.size() - address;
  if (length > room) {
    if (!clamp) throw DumpError(file, "table runs past the end of the file");
    length = room;  // a 3.x entry point gives only the table's maximum size
  }
  return TableSpan{static_cast<size_t>(address), static_cast<size_t>(length), 0, {}};
}

TableSpan ParseEntryPoint(const std::filesystem::path& file, const std::vector<uint8_t>& b) {
  if (b.size() >= 5 && std::memcmp(b.data(), "_SM3_", 5) == 0) {
    if (b.size() < kEntryPoint3Size) throw DumpError(file, "truncated 3.x entry point");
    CheckEntryPoint(file, b, b[6], kEntryPoint3Size);
    TableSpan span = CheckTableSpan(file, b, Get<uint64_t>(b, 16), Get<uint32_t>(b, 12), true);
    span.form = {true, b[7], b[8], b[9], b[10], 0};
    return span;
  }
  if (b.size() >= 4 && std::memcmp(b.data(), "_SM_", 4) == 0) {
    // All 31 bytes are required even where the length byte says 30, because byte 30 is read into
    // form.bcd below.
    if (b.size() < kEntryPoint2Size) throw DumpError(file, "truncated 2.x entry point");
    CheckEntryPoint(file, b, b[5], 0x1E);  // 2.1 entry points say 0x1E
    if (std::memcmp(b.data() + 16, "_DMI_", 5) != 0) {
      throw DumpError(file, "no _DMI_ anchor in the 2.x entry point");
    }
    // This sum covers bytes 16 to 30, so it also protects byte 30 when a length of 0x1E leaves
    // that byte out of the outer checksum.
    if (Sum(b.data() + 16, 15) != 0) {
      throw DumpError(file, "intermediate entry point checksum is wrong");
    }
    TableSpan span = CheckTableSpan(file, b, Get<uint32_t>(b, 24), Get<uint16_t>(b, 22), false);
    span.max_count = Get<uint16_t>(b, 28);
    span.form = {false, b[6], b[7], 0, b[10], b[30]};
    return span;
  }
  throw DumpError(file, "no SMBIOS entry point (_SM_ or _SM3_) at offset 0");
}

}  // namespace

void SmbiosStore::LoadDump(const std::filesystem::path& file) {
  LoadDumpBytes(ReadFileBounded(file, kMaxDumpBytes), file);
}

// Walks the table structure by structure into a local list and replaces the members only after the
// last check, which is what keeps the old table intact when anything throws.
void SmbiosStore::LoadDumpBytes(const std::vector<uint8_t>& b, const std::filesystem::path& file) {
  TableSpan span = ParseEntryPoint(file, b);
  std::vector<SmbiosStructure> loaded;
  size_t at = span.offset;
  size_t end = span.offset + span.length;
  while (at < end && (span.max_count == 0 || loaded.size() < span.max_count)) {
    // A result other than 0 is at least 6 (four header bytes and the double zero) and at most end
    // - at, so the walk moves forward on every pass and cannot leave the span.
    size_t length = StructureLength(b.data() + at, end - at);
    if (length == 0) {
      throw DumpError(file, "malformed structure " + std::to_string(loaded.size()) +
                                " at file offset " + std::to_string(at));
    }
    // Tested before storing: 65535 structures are accepted, and a 65536th throws.
    if (loaded.size() == kMaxStructures) {
      throw DumpError(file, "more than " + std::to_string(kMaxStructures) +
                                " structures before the end of the table");
    }
    loaded.emplace_back(b.begin() + at, b.begin() + at + length);
    at += length;
    // The end marker is kept as a structure, so a dump written later contains it too. Stopping
    // here matters for 3.x, where the span may take in bytes that follow the real table.
    if (loaded.back()[0] == kEndOfTableType) break;
  }
  if (loaded.empty()) {
    throw DumpError(file, "the table holds no structures");
  }
  structures_ = std::move(loaded);
  entry_point_ = span.form;
}

std::vector<uint8_t> SmbiosStore::DumpBytes() const {
  return SmbiosDumpBytes(structures_, entry_point_);
}

// Totals come first because the entry point states them; then the entry point is filled in within
// a zeroed 32-byte block and the structures are appended unchanged. The form decides the layout,
// so a table loaded from 2.x stays bound by the 16-bit fields.
std::vector<uint8_t> SmbiosDumpBytes(const std::vector<SmbiosStructure>& structures_,
                                     const SmbiosStore::EntryPointForm& form) {
  size_t table = 0, largest = 0;
  for (const auto& s : structures_) {
    table += s.size();
    largest = std::max(largest, s.size());
  }
  std::vector<uint8_t> b(kTableOffset, 0);
  if (form.v3) {
    if (table > 0xFFFFFFFFu)
      throw std::runtime_error("SMBIOS table too large for a 3.x entry point");
    std::memcpy(b.data(), "_SM3_", 5);
    b[6] = kEntryPoint3Size;
    b[7] = form.major;
    b[8] = form.minor;
    b[9] = form.docrev;
    b[10] = form.revision;
    Put<uint32_t>(b, 12, static_cast<uint32_t>(table));
    Put<uint64_t>(b, 16, kTableOffset);
    // The checksum byte is still 0 while it is summed, and its negative brings the total to 0
    // modulo 256: a sum of 0xC4 stores 0x3C, and 0xC4 + 0x3C = 0x100.
    b[5] = static_cast<uint8_t>(-Sum(b.data(), kEntryPoint3Size));
  } else {
    // These three values go into 16-bit fields below; the casts there would silently cut off
    // anything larger.
    if (table > 0xFFFF || structures_.size() > 0xFFFF || largest > 0xFFFF) {
      throw std::runtime_error("the SMBIOS table has grown to " + std::to_string(table) +
                               " bytes in " + std::to_string(structures_.size()) +
                               " structures, more than a 2.x entry point can give (65535 bytes)");
    }
    std::memcpy(b.data(), "_SM_", 4);
    b[5] = kEntryPoint2Size;
    b[6] = form.major;
    b[7] = form.minor;
    Put<uint16_t>(b, 8, static_cast<uint16_t>(largest));
    b[10] = form.revision;
    std::memcpy(b.data() + 16, "_DMI_", 5);
    Put<uint16_t>(b, 22, static_cast<uint16_t>(table));
    Put<uint32_t>(b, 24, kTableOffset);
    Put<uint16_t>(b, 28, static_cast<uint16_t>(structures_.size()));
    b[30] = form.bcd;
    // The inner checksum has to be set before the outer one, whose range includes byte 21.
    b[21] = static_cast<uint8_t>(-Sum(b.data() + 16, 15));
    b[4] = static_cast<uint8_t>(-Sum(b.data(), kEntryPoint2Size));
  }
  for (const auto& s : structures_) b.insert(b.end(), s.begin(), s.end());
  return b;
}

// DumpBytes runs before the file function is entered, so a table that does not fit its entry point
// throws without the file being touched.
void SmbiosStore::WriteDump(const std::filesystem::path& file) const {
  WriteFileAtomically(file, DumpBytes());
}

}  // namespace sim
