// The AML locator on arbitrary byte streams. The first input byte chooses the name searched for
// (one of a few, "EXBU" among them, of one to four characters); the rest is the stream, placed
// in a buffer of exactly its size. Every kind number is searched, valid or not; whatever is found
// must lie inside the stream, and the PkgLength decoder must read only the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "acpi/aml_locator.h"

namespace {

const char* const kNames[] = {"EXBU", "EXB", "EX", "E", "_SB_", "PCI0"};

void CheckInside(const UINT8* p, size_t n, const UINT8* start, const UINT8* end) {
  if (p < start || p > end || n > static_cast<size_t>(end - p)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const size_t length = size - 1;
  auto stream = std::make_unique<UINT8[]>(length == 0 ? 1 : length);
  if (length != 0) std::memcpy(stream.get(), data + 1, length);
  const UINT8* start = stream.get();
  const UINT8* end = start + length;

  for (UINT32 kind = 0; kind <= 10; ++kind) {
    AML_OBJECT_INFO info{};
    if (AmlFindObject(start, length, name, kind, &info) != EFI_SUCCESS) continue;
    if (kind < 1 || kind > 9 || kind == 2 || info.Kind != kind) __builtin_trap();
    CheckInside(info.ObjectStart, 1, start, end);
    CheckInside(info.NameStart, 1, start, end);
    if (info.ObjectStart >= info.NameStart) __builtin_trap();
    // The NameSeg itself, after an optional prefix character, lies inside the stream.
    const UINT8* seg = info.NameStart + (*info.NameStart == 0x5C || *info.NameStart == 0x5E);
    CheckInside(seg, 4, start, end);
    UINT32 wanted = AmlMakeNameSeg(name);
    if (std::memcmp(seg, &wanted, 4) != 0) __builtin_trap();
  }
  for (size_t at = 0; at < length; ++at) {
    UINT8 following = 0xEE;
    UINT64 value = AmlDecodePackageLength(start + at, length - at, &following);
    if (following > 3 || following >= length - at + (following == 0)) __builtin_trap();
    if (value > 0x0FFFFFFF) __builtin_trap();
  }
  return 0;
}
