// The SMBIOS dump loader on arbitrary files, each tried as it is and with its entry-point
// checksums made right (so that mutations reach the table). A file is either loaded or refused
// with std::runtime_error; a loaded table written out again and reloaded gives the same
// structures.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "firmware/smbios_store.h"

namespace {

void FixSum(std::vector<uint8_t>& b, size_t from, size_t length, size_t checksum_at) {
  if (from + length > b.size() || checksum_at >= b.size()) return;
  b[checksum_at] = 0;
  uint8_t sum = 0;
  for (size_t i = from; i < from + length; ++i) sum = static_cast<uint8_t>(sum + b[i]);
  b[checksum_at] = static_cast<uint8_t>(-sum);
}

std::vector<uint8_t> WithChecksumsFixed(std::vector<uint8_t> b) {
  if (b.size() >= 0x18 && std::memcmp(b.data(), "_SM3_", 5) == 0) {
    FixSum(b, 0, b[6], 5);
  } else if (b.size() >= 0x1F && std::memcmp(b.data(), "_SM_", 4) == 0) {
    FixSum(b, 16, 15, 21);
    FixSum(b, 0, b[5], 4);
  }
  return b;
}

void LoadAndRoundTrip(const std::vector<uint8_t>& bytes) {
  sim::SmbiosStore store;
  try {
    store.LoadDumpBytes(bytes, "fuzz.bin");
  } catch (const std::runtime_error&) {
    return;
  }
  std::vector<uint8_t> written;
  try {
    written = store.DumpBytes();
  } catch (const std::runtime_error&) {
    return;  // a 3.x table too large for the 2.x entry point the firmware writes
  }
  sim::SmbiosStore again;
  again.LoadDumpBytes(written, "written.bin");
  if (again.Structures() != store.Structures()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  LoadAndRoundTrip(bytes);
  LoadAndRoundTrip(WithChecksumsFixed(bytes));
  return 0;
}
