// The state file loader on arbitrary files, each tried as it is, with its trailing checksum made
// right, and with the variable store's own checksum inside it made right as well (so that
// mutations reach the records). A file is either loaded or refused with std::runtime_error; a
// loaded state is written again to a file that loads back to the same state.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "boot/boot_state.h"

namespace {

constexpr size_t kFlagsAt = 8;
constexpr uint8_t kCmosKept = 0x02;
constexpr size_t kCmosBytes = 256;

// Makes the CRC-32 in the last 4 of the bytes [from, to) right.
void FixCrc(std::vector<uint8_t>& b, size_t from, size_t to) {
  if (to > b.size() || to < from + 4) return;
  const size_t body = to - 4;
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0L, b.data() + from, static_cast<uInt>(body - from)));
  for (int i = 0; i < 4; ++i) b[body + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// The variable store's image begins after the flags, the CMOS image when kept, and its length.
void FixStoreCrc(std::vector<uint8_t>& b) {
  if (b.size() <= kFlagsAt) return;
  const size_t store = kFlagsAt + 1 + ((b[kFlagsAt] & kCmosKept) ? kCmosBytes : 0) + 4;
  if (b.size() >= store + 4) FixCrc(b, store, b.size() - 4);
}

void LoadAndSave(const std::vector<uint8_t>& bytes) {
  sim::BootState state;
  try {
    state = sim::BootState::Parse(bytes, "state.bin");
  } catch (const std::runtime_error&) {
    return;
  }
  const std::vector<uint8_t> saved = state.Serialize();
  if (sim::BootState::Parse(saved, "saved.bin").Serialize() != saved) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  LoadAndSave(bytes);
  FixCrc(bytes, 0, bytes.size());
  LoadAndSave(bytes);
  FixStoreCrc(bytes);
  FixCrc(bytes, 0, bytes.size());
  LoadAndSave(bytes);
  return 0;
}
