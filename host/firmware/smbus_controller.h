// The SMBus host controller and the SPD EEPROMs on its bus. Only byte reads are served, which
// is all an SPD EEPROM needs; an address with no device behind it is not acknowledged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/efi_smbus.h"
#include "profile/profile.h"

namespace sim {

struct SmbusTransfer {
  uint8_t address;
  uint8_t command;
  uint8_t value;      // the byte read, 0 when the read failed
  EFI_STATUS status;  // EFI_DEVICE_ERROR: no acknowledge
  uint64_t time_ns;
};

class SmbusController {
 public:
  // A byte read costs about 38 bit times at 100 kHz.
  static constexpr uint64_t kByteReadMicroseconds = 380;

  explicit SmbusController(const std::vector<profile::SpdEeprom>& eeproms);
  SmbusController(const SmbusController&) = delete;
  SmbusController& operator=(const SmbusController&) = delete;

  EFI_SMBUS_HC_PROTOCOL* protocol() { return &instance_.protocol; }
  const std::vector<SmbusTransfer>& transfers() const { return transfers_; }
  // Bus time passes through this (the boot runner advances the machine's clock).
  void SetTimeHook(std::function<void(uint64_t microseconds)> hook) {
    time_hook_ = std::move(hook);
  }
  void SetClock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

  EFI_STATUS Execute(EFI_SMBUS_DEVICE_ADDRESS address, EFI_SMBUS_DEVICE_COMMAND command,
                     EFI_SMBUS_OPERATION operation, BOOLEAN pec, UINTN* length, void* buffer);

  // The installed interface: the protocol and, behind it, the controller that serves it.
  struct Instance {
    EFI_SMBUS_HC_PROTOCOL protocol;
    SmbusController* owner;
  };

 private:
  Instance instance_;
  std::map<uint8_t, profile::SpdEeprom> eeproms_;
  std::vector<SmbusTransfer> transfers_;
  std::function<void(uint64_t)> time_hook_;
  std::function<uint64_t()> clock_;
};

}  // namespace sim
