// The NVAR walk of the factory defaults on arbitrary stores. The input is the "StdDefaults"
// variable; the store the driver reads is a pool copy of exactly its size, so every read
// outside it is a sanitizer report. What is published must come from inside the store: the
// three defaults have their fixed sizes (the language its text with the terminator).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/efi_guids.h"
#include "setup/standard_defaults.h"
#include "support/sim_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x8000) return 0;
  profile::Profile machine;
  machine.variables.push_back(testing_support::MakeVariable(
      u"StdDefaults", gStdDefaultsGuid, 0x3, std::vector<uint8_t>(data, data + size)));
  testing_support::SimPlatform platform(machine);
  PublishStandardDefaults();
  std::vector<uint8_t> value;
  if (platform.ReadVariable(u"SetupDefault", gEfiGlobalVariableGuid, &value) &&
      (value.size() != 415 || size < 415 + 17)) {
    __builtin_trap();
  }
  if (platform.ReadVariable(u"TimeOutDefault", gEfiGlobalVariableGuid, &value) &&
      value.size() != 2) {
    __builtin_trap();
  }
  if (platform.ReadVariable(u"PlatformLangDefault", gEfiGlobalVariableGuid, &value) &&
      (value.empty() || value.back() != 0 || value.size() > size)) {
    __builtin_trap();
  }
  if (!platform.firmware().OutstandingPool().empty()) __builtin_trap();
  return 0;
}
