// Writes the generated seed corpora of the fuzz targets from the shipped profiles:
//   smbios_dump/  the profile's SMBIOS table as the firmware writes it (`dmidecode --dump-bin`)
//   state_file/   the state file after the profile's first boot: its variables and CMOS
//   hob/          the profile's HOB list, placed at address 0 (its addresses are offsets)
//   product_data/ the first 256 bytes of each product-data block, one after the other
//   battery/      the profile's EC RAM and battery in the battery target's input layout
// Usage: pd_make_fuzz_seeds OUT_DIR PROFILE...
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boot/boot_state.h"
#include "firmware/hob_list.h"
#include "firmware/smbios_store.h"
#include "firmware/variable_store.h"
#include "profile/profile.h"
#include "support/input_layouts.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

void WriteSeeds(const fs::path& out, const fs::path& file) {
  const profile::Profile machine = profile::LoadProfile(file);
  const std::string name = file.stem().string();
  if (!machine.smbios_structures.empty()) {
    Write(out / "smbios_dump", name, sim::SmbiosStore(machine.smbios_structures).DumpBytes());
  }
  sim::BootState state;
  state.variables = sim::VariableStore(machine.variables);
  state.variables_seeded = true;
  state.cmos = machine.cmos;
  Write(out / "state_file", name, state.Serialize());
  Write(out / "hob", name, sim::BuildHobList(machine.hobs, 0));
  std::vector<uint8_t> flash(machine.product_data_first.begin(),
                             machine.product_data_first.begin() + fuzzing::kFlashBytesPerBlock);
  flash.insert(flash.end(), machine.product_data_second.begin(),
               machine.product_data_second.begin() + fuzzing::kFlashBytesPerBlock);
  Write(out / "product_data", name, flash);
  Write(out / "battery", name, fuzzing::EncodeBatteryInput(machine.ec.ram, machine.ec.battery));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: pd_make_fuzz_seeds OUT_DIR PROFILE...\n", stderr);
    return 2;
  }
  try {
    for (int i = 2; i < argc; ++i) WriteSeeds(argv[1], argv[i]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pd_make_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
