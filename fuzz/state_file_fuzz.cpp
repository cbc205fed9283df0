// The variable state file loader on arbitrary files, each tried as it is and with its trailing
// checksum made right (so that mutations reach the records). A file is either loaded or refused
// with std::runtime_error, and a refused file leaves the store as it was; a loaded store saves
// to a file that loads back to the same store.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "firmware/variable_store.h"

namespace {

std::vector<uint8_t> WithChecksumFixed(std::vector<uint8_t> b) {
  if (b.size() < 4) return b;
  const size_t body = b.size() - 4;
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, b.data(), static_cast<uInt>(body)));
  for (int i = 0; i < 4; ++i) b[body + i] = static_cast<uint8_t>(crc >> (8 * i));
  return b;
}

void LoadAndSave(const std::vector<uint8_t>& bytes) {
  sim::VariableStore store;
  const uint8_t marker = 1;
  store.Set(u"Marker", EFI_GUID{}, 0x7, 1, &marker);
  const std::vector<uint8_t> before = store.SavedBytes();
  try {
    store.LoadBytes(bytes, "variables.bin");
  } catch (const std::runtime_error&) {
    if (store.SavedBytes() != before) __builtin_trap();
    return;
  }
  const std::vector<uint8_t> saved = store.SavedBytes();
  sim::VariableStore again;
  again.LoadBytes(saved, "saved.bin");
  if (again.SavedBytes() != saved) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  LoadAndSave(bytes);
  LoadAndSave(WithChecksumFixed(bytes));
  return 0;
}
