// The profile loader on arbitrary text: it either returns a profile or throws ProfileError; any
// other exception, a crash or a sanitizer report is a finding. The text is read as a file in the
// shipped profiles' folder, so that includes of the shipped profiles resolve as they do there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "profile/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    profile::Profile machine = profile::ParseProfile(text, PD_SOURCE_DIR "/profiles/fuzz.toml");
    // A loaded profile is one the machine can be built from: its blocks keep their sizes.
    if (machine.cmos.size() != 256 || machine.ec.ram.size() != 256 ||
        machine.product_data_first.size() != 4096 || machine.product_data_second.size() != 4096) {
      __builtin_trap();
    }
  } catch (const profile::ProfileError&) {
  }
  return 0;
}
