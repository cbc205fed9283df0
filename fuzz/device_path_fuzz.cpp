// The device path renderer on arbitrary bytes. The input is a device path placed in a buffer of
// exactly its size and rendered with that size as the bound: every read outside the input is a
// sanitizer report. A rendered text must be terminated within its 512-byte room.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lib/device_path_text.h"
#include "platform/firmware.h"
#include "support/sim_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing_support::SimPlatform* platform =
      new testing_support::SimPlatform(profile::Profile{});
  (void)platform;
  auto path = std::make_unique<uint8_t[]>(size);
  std::memcpy(path.get(), data, size);
  CHAR8* text = nullptr;
  EFI_STATUS status = DevicePathToAsciiTextBounded(
      reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.get()), size, &text);
  if (EFI_ERROR(status)) {
    if (text != nullptr) __builtin_trap();
    return 0;
  }
  if (text == nullptr || std::strlen(text) >= DEVICE_PATH_TEXT_SIZE) __builtin_trap();
  gBS->FreePool(text);
  return 0;
}
