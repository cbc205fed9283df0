// The ACPI hooks on the simulated platform: the default notebook's tables (or changed ones), the
// ACPI support protocol installed, and the NVS area allocated for this platform.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "acpi/platform_nvs_area.h"
#include "platform/acpi_tables.h"
#include "support/sim_platform.h"

namespace acpitest {

inline uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class AcpiTest : public ::testing::Test {
 protected:
  AcpiTest() : machine(profile::DefaultProfile()) {}

  // Builds the platform from `machine`; with `support` the ACPI support protocol is installed.
  void Start(bool support = true) {
    platform.reset();
    platform = std::make_unique<testing_support::SimPlatform>(machine);
    if (support) platform->firmware().InstallProfileProtocol({"acpi-support", {}});
    AllocatePlatformNvsArea(nullptr, nullptr);
  }

  std::vector<uint8_t> Dsdt() {
    const sim::AcpiTable* dsdt = platform->firmware().acpi().dsdt();
    return std::vector<uint8_t>(dsdt->address, dsdt->address + dsdt->size);
  }

  uint32_t FacsSignature(size_t copy) {
    return Le32(platform->firmware().acpi().facs()[copy].address + 8);
  }

  profile::Profile machine;
  std::unique_ptr<testing_support::SimPlatform> platform;
};

}  // namespace acpitest
