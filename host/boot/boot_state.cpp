// The state file "state.bin":
//   "SIMSTAT1", flags (u8: bit 0 variables seeded, bit 1 CMOS kept), the CMOS image (256 bytes,
//   when kept), the variable store's own image (u32 length, then its bytes, itself checked),
//   and the CRC-32 of everything before it (u32).
#include "boot/boot_state.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "firmware/atomic_file.h"
#include "support/read_file.h"

namespace sim {
namespace {

constexpr const char* kStateFile = "state.bin";
constexpr char kMagic[8] = {'S', 'I', 'M', 'S', 'T', 'A', 'T', '1'};
constexpr uint8_t kSeeded = 0x01;
// Parse refuses a file with any flag bit besides these two, so a new flag makes files that this
// reader rejects.
constexpr uint8_t kCmosKept = 0x02;
constexpr size_t kCmosBytes = 256;
// 8 MiB, the bound given when the state file is read.
constexpr size_t kMaxStateBytes = 8 << 20;

// The older layout: one file each, renamed one after the other.
constexpr const char* kLegacyFiles[] = {"variables.bin", "cmos.bin", "seeded"};

// Lowest byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12. GetU32
// must mirror this.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  // The top byte is widened before its shift; as a plain int, a value of 0x80 or more would be
  // shifted into the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

// Being noreturn, it serves Parse as a guard: code after a failed check is not reached.
[[noreturn]] void Corrupt(const std::filesystem::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": corrupt state file: " + what);
}

std::vector<uint8_t> CmosImage(const std::filesystem::path& file) {
  std::vector<uint8_t> bytes = ReadFileBounded(file, kCmosBytes);
  // The read is bounded by the same size, and this check also catches a file that is too short.
  if (bytes.size() != kCmosBytes) {
    throw std::runtime_error(file.string() + ": CMOS image must be 256 bytes, has " +
                             std::to_string(bytes.size()));
  }
  return bytes;
}

}  // namespace

// Checks run from the outside in: size, magic, checksum, then the fields. The smallest accepted
// size is 17 bytes: 8 magic, 1 flags, 4 store length and 4 CRC. There `body` is 13, and `pos`
// reaches 13 after the length, which must then be 0. `pos` stays at or below `body` throughout, so
// the unsigned `body - pos` cannot wrap.
BootState BootState::Parse(const std::vector<uint8_t>& bytes, const std::filesystem::path& file) {
  if (bytes.size() < sizeof kMagic + 1 + 4 + 4) Corrupt(file, "too short");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) Corrupt(file, "bad magic");
  const size_t body = bytes.size() - 4;
  if (GetU32(bytes.data() + body) != Crc32(bytes.data(), body)) {
    Corrupt(file, "checksum mismatch");
  }
  BootState state;
  size_t pos = sizeof kMagic;
  const uint8_t flags = bytes[pos++];
  if ((flags & ~(kSeeded | kCmosKept)) != 0) Corrupt(file, "unknown flags");
  state.variables_seeded = (flags & kSeeded) != 0;
  if (flags & kCmosKept) {
    if (body - pos < kCmosBytes) Corrupt(file, "truncated CMOS image");
    state.cmos.emplace(bytes.begin() + pos, bytes.begin() + pos + kCmosBytes);
    pos += kCmosBytes;
  }
  if (body - pos < 4) Corrupt(file, "truncated variable store");
  const uint32_t length = GetU32(bytes.data() + pos);
  pos += 4;
  // Equality is required, so surplus bytes after the store are refused as well as missing ones.
  if (length != body - pos) Corrupt(file, "variable store length does not match the file");
  state.variables.Deserialize(std::vector<uint8_t>(bytes.begin() + pos, bytes.begin() + body),
                              file);
  return state;
}

namespace {

// Reads the older layout, in which each file may be absent. The indexes follow the order of
// kLegacyFiles, so reordering that array would mix the files up. For "seeded" mere existence
// counts; its contents are not read.
BootState LoadLegacy(const std::filesystem::path& dir) {
  BootState state;
  std::error_code error;
  if (std::filesystem::exists(dir / kLegacyFiles[0], error)) {
    state.variables.Load(dir / kLegacyFiles[0]);
  }
  state.variables_seeded = std::filesystem::exists(dir / kLegacyFiles[2], error);
  if (std::filesystem::exists(dir / kLegacyFiles[1], error)) {
    state.cmos = CmosImage(dir / kLegacyFiles[1]);
  }
  return state;
}

// A temporary file of the tool's own: one of its state files' names, ".tmp." and the writing
// process's id, as an atomic write names it.
bool IsOwnTemporary(const std::string& name) {
  // At least one digit must follow the prefix and nothing else may: "state.bin.tmp.1234" matches,
  // while "state.bin.tmp." and "state.bin.tmp.12a" do not.
  auto own = [&name](const char* file) {
    const std::string prefix = std::string(file) + ".tmp.";
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
  };
  if (own(kStateFile)) return true;
  for (const char* legacy : kLegacyFiles) {
    if (own(legacy)) return true;
  }
  return false;
}

// Temporary files of writes that never reached their rename. Nothing else in the folder is
// touched: it may hold the user's own files.
void RemoveLeftovers(const std::filesystem::path& dir) {
  // Clean-up is best effort: a folder that cannot be opened gives an empty iteration, and a failed
  // removal does not stop the load.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (IsOwnTemporary(entry.path().filename().string()) && entry.is_regular_file(error)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace

// A folder that does not exist gives an empty, unseeded state, so the next boot seeds it from the
// profile. When "state.bin" exists the older files are not looked at, even if they are still
// there.
BootState BootState::Load(const std::filesystem::path& dir) {
  std::error_code error;
  const auto status = std::filesystem::status(dir, error);
  if (!std::filesystem::exists(status)) return BootState{};
  if (!std::filesystem::is_directory(status)) {
    throw std::runtime_error(dir.string() + ": the state must be a folder");
  }
  RemoveLeftovers(dir);
  const std::filesystem::path file = dir / kStateFile;
  if (!std::filesystem::exists(file, error)) return LoadLegacy(dir);
  return Parse(ReadFileBounded(file, kMaxStateBytes), file);
}

// Writes exactly the layout Parse reads, so the two must change together. With a CMOS image and a
// store of n bytes the result is 273 + n bytes long.
std::vector<uint8_t> BootState::Serialize() const {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  out.push_back((variables_seeded ? kSeeded : 0) | (cmos ? kCmosKept : 0));
  if (cmos) {
    if (cmos->size() != kCmosBytes) throw std::logic_error("CMOS image must be 256 bytes");
    out.insert(out.end(), cmos->begin(), cmos->end());
  }
  const std::vector<uint8_t> store = variables.Serialize();
  PutU32(out, static_cast<uint32_t>(store.size()));
  out.insert(out.end(), store.begin(), store.end());
  // The checksum is computed before PutU32 appends it, so it covers everything except itself.
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

void BootState::Save(const std::filesystem::path& dir) const {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error)
    throw std::runtime_error(dir.string() + ": cannot create the state folder: " + error.message());
  // The new file is written before the older ones go. Removing them first could lose the state if
  // the write failed. An older file that stays behind does no harm, since Load prefers
  // "state.bin", and so removal errors are ignored.
  WriteFileAtomically(dir / kStateFile, Serialize());
  for (const char* legacy : kLegacyFiles) {
    std::filesystem::remove(dir / legacy, error);
  }
}

}  // namespace sim
