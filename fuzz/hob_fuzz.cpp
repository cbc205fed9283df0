// The HOB walks on arbitrary lists. The input is a HOB list that starts with its hand-off HOB,
// whose addresses count from the list's start (as the seed generator writes them); it is placed
// in a buffer of exactly its size, and its end-of-list address is moved to that placement. A
// hand-off HOB cannot claim memory it does not lie in, so an end beyond the buffer is taken as
// the buffer's end; everything else about the list is as the input gives it. Every lookup must
// stay inside the list and every result must be a HOB of the list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/hob.h"
#include "platform/efi_guids.h"

namespace {

constexpr size_t kEndOfListField = offsetof(EFI_HOB_HANDOFF_INFO_TABLE, EfiEndOfHobList);

void CheckInside(const void* p, size_t n, const UINT8* start, const UINT8* end) {
  const UINT8* at = static_cast<const UINT8*>(p);
  if (at < start || at > end || n > static_cast<size_t>(end - at)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(EFI_HOB_HANDOFF_INFO_TABLE)) return 0;
  auto list = std::make_unique<UINT8[]>(size);
  std::memcpy(list.get(), data, size);
  UINT64 end_of_list = 0;
  std::memcpy(&end_of_list, list.get() + kEndOfListField, sizeof end_of_list);
  if (end_of_list > size - sizeof(EFI_HOB_GENERIC_HEADER)) {
    end_of_list = size - sizeof(EFI_HOB_GENERIC_HEADER);
  }
  end_of_list += reinterpret_cast<uintptr_t>(list.get());
  std::memcpy(list.get() + kEndOfListField, &end_of_list, sizeof end_of_list);

  const UINT8* start = list.get();
  const UINT8* end = static_cast<const UINT8*>(GetHobListEnd(start));
  if (end == nullptr) return 0;
  CheckInside(start, static_cast<size_t>(end - start), start, start + size);

  VOID* position = list.get();
  for (;;) {
    VOID* found = nullptr;
    UINTN found_size = 0;
    VOID* before = position;
    if (EFI_ERROR(
            LocateGuidExtensionHob(&position, end, &gCmosErrorHobGuid, &found, &found_size))) {
      CheckInside(position, 0, start, end);
      break;
    }
    CheckInside(found, found_size, start, end);
    if (position <= before) __builtin_trap();  // every match moves the position on
  }
  for (UINT16 type : {1, 2, 3, 4, 5, 6, 7, 0xFFFF}) {
    const UINT8* hob = static_cast<const UINT8*>(GetNextHob(type, start, end));
    CheckInside(hob, sizeof(EFI_HOB_GENERIC_HEADER), start, end);
    UINT16 found_type = 0;
    std::memcpy(&found_type, hob, sizeof found_type);
    if (hob != start && found_type != type) __builtin_trap();
  }
  return 0;
}
