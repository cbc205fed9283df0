// One simulated boot for unit tests: a machine and a firmware built from a profile, made current,
// with the driver's firmware context pointing at the firmware's system table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/firmware.h"
#include "machine/machine.h"
#include "platform/firmware.h"
#include "profile/profile.h"

namespace testing_support {

class SimPlatform {
 public:
  explicit SimPlatform(const profile::Profile& profile)
      : machine_(profile), firmware_(profile, sim::VariableStore(profile.variables)) {
    sim::Machine::SetCurrent(&machine_);
    firmware_.AttachLegacySegments(machine_.legacy_segments());
    gImageHandle = firmware_.ImageHandle();
    gST = firmware_.SystemTable();
    gBS = gST->BootServices;
    gRT = gST->RuntimeServices;
  }
  ~SimPlatform() {
    gImageHandle = nullptr;
    gST = nullptr;
    gBS = nullptr;
    gRT = nullptr;
    sim::Machine::SetCurrent(nullptr);
  }
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  sim::Machine& machine() { return machine_; }
  sim::Firmware& firmware() { return firmware_; }

  // A variable's data, or nothing when it does not exist.
  bool ReadVariable(const std::u16string& name, const EFI_GUID& guid, std::vector<uint8_t>* data,
                    uint32_t* attributes = nullptr) {
    UINTN size = 0;
    uint32_t attrs = 0;
    EFI_STATUS status = firmware_.variables().Get(name, guid, &attrs, &size, nullptr);
    if (status != EFI_BUFFER_TOO_SMALL) {
      return false;
    }
    data->assign(size, 0);
    status = firmware_.variables().Get(name, guid, &attrs, &size, data->data());
    if (attributes != nullptr) {
      *attributes = attrs;
    }
    return status == EFI_SUCCESS;
  }

  // How many writes the driver made to one variable.
  size_t WritesTo(const std::u16string& name) const {
    size_t count = 0;
    for (const sim::VariableWrite& write : firmware_.variable_writes()) {
      count += write.name == name ? 1 : 0;
    }
    return count;
  }

 private:
  sim::Machine machine_;
  sim::Firmware firmware_;
};

inline profile::Variable MakeVariable(std::u16string name, const EFI_GUID& guid, uint32_t attrs,
                                      std::vector<uint8_t> data) {
  profile::Variable variable;
  variable.name = std::move(name);
  variable.guid = guid;
  variable.attributes = attrs;
  variable.data = std::move(data);
  return variable;
}

inline void Poke(profile::Bytes& block, size_t offset, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    block[offset + i] = static_cast<uint8_t>(bytes[i]);
  }
}

}  // namespace testing_support
