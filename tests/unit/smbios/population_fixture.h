// A simulated machine whose SMBIOS table the driver fills, and readers for the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/smbios_store.h"
#include "platform/efi_guids.h"
#include "raw_smbios_table.h"
#include "smbios/smbios_editor.h"
#include "smbios/smbios_population.h"
#include "support/sim_platform.h"

namespace smbios_test {

// The structures of the table after the driver's update.
class FilledTable {
 public:
  explicit FilledTable(const std::vector<sim::SmbiosStructure>& structures)
      : structures_(structures) {}
  const std::vector<uint8_t>& Of(uint8_t type) const {
    for (const auto& s : structures_) {
      if (s[0] == type) return s;
    }
    static const std::vector<uint8_t> kNone;
    return kNone;
  }
  uint8_t Byte(uint8_t type, size_t offset) const { return Of(type).at(offset); }
  uint16_t Word(uint8_t type, size_t offset) const {
    return static_cast<uint16_t>(Byte(type, offset) | Byte(type, offset + 1) << 8);
  }
  // The string a string field refers to; "" for string number 0.
  std::string String(uint8_t type, size_t offset) const {
    uint8_t number = Byte(type, offset);
    return number == 0 ? "" : Strings(type).at(number - 1);
  }
  std::vector<std::string> Strings(uint8_t type) const { return StringsOf(Of(type)); }

 private:
  std::vector<sim::SmbiosStructure> structures_;
};

// Boots nothing: builds the machine and firmware of `profile`, installs the SMBIOS protocol and
// runs the update once, as the start-up hook does when the protocol is already there.
class Population {
 public:
  explicit Population(const profile::Profile& profile) : platform_(profile) {
    platform_.firmware().InstallProfileProtocol({"smbios", {}});
    status_ = UpdateSmbiosTables(nullptr, nullptr);
  }
  FilledTable table() const {
    return FilledTable(const_cast<SimPlatform&>(platform_).firmware().smbios().Structures());
  }
  testing_support::SimPlatform& platform() { return platform_; }
  EFI_STATUS status() const { return status_; }

 private:
  using SimPlatform = testing_support::SimPlatform;
  SimPlatform platform_;
  EFI_STATUS status_;
};

// Writes text into a product-data block at offset, zero-padded to length.
inline void PutText(profile::Bytes& block, size_t offset, size_t length, const std::string& text) {
  for (size_t i = 0; i < length; ++i) block[offset + i] = i < text.size() ? text[i] : 0;
}

}  // namespace smbios_test
