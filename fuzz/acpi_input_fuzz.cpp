// A profile's own DSDT file on arbitrary bytes: the first input byte chooses the form (even: an
// AML table read as it is; odd: ASL source that iasl compiles), the rest is the file. The profile
// naming it either loads, with a table whose Length its bytes hold, and the firmware places its
// ACPI tables; or it is refused with ProfileError. A crash, a sanitizer report, a hang or any other
// exception is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "firmware/acpi_tables.h"
#include "firmware/low_arena.h"
#include "profile/profile.h"

namespace {

// One folder per fuzzing process, for the DSDT file and the profile naming it; removed at exit.
struct ScratchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("pd-acpi-fuzz-" + std::to_string(getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& Folder() {
  static const ScratchFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string name = data[0] % 2 == 0 ? "dsdt.aml" : "dsdt.asl";
  std::ofstream(Folder() / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  profile::Profile machine;
  try {
    machine = profile::ParseProfile("[acpi]\ndsdt = \"" + name +
                                        "\"\ntables = [\"fadt1\", \"dsdt\", \"facs1\"]\n"
                                        "[[acpi.fadt]]\n",
                                    (Folder() / "fuzz.toml").string());
  } catch (const profile::ProfileError&) {
    return 0;
  }
  const profile::Bytes& dsdt = machine.acpi.dsdt;
  uint32_t length = 0;
  if (dsdt.size() < 8) __builtin_trap();
  std::memcpy(&length, dsdt.data() + 4, sizeof length);
  if (length > dsdt.size()) __builtin_trap();
  sim::LowArena arena;
  sim::AcpiTables tables(machine.acpi, arena);
  if (tables.listed().size() != 3) __builtin_trap();
  return 0;
}
