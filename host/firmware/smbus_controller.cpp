/*
 * Answers SMBus byte reads from the EEPROM contents given at construction. A call arrives with the
 * protocol pointer, which leads through the enclosing Instance to the controller's Execute. That
 * method checks the request, lets bus time pass, looks the address up and records the transfer,
 * whether or not a device answered. Clock and time hook are optional: without them, times are 0
 * and no time passes.
 */
#include "firmware/smbus_controller.h"

namespace sim {
namespace {

// Limits the log only: later transfers are still served but no longer recorded.
constexpr size_t kMaxTransfersKept = 4096;

EFI_STATUS EFIAPI SmbusExecute(const EFI_SMBUS_HC_PROTOCOL* self, EFI_SMBUS_DEVICE_ADDRESS address,
                               EFI_SMBUS_DEVICE_COMMAND command, EFI_SMBUS_OPERATION operation,
                               BOOLEAN pec, UINTN* length, VOID* buffer) {
  // Valid because protocol is the first member of Instance, so both share one address. self must
  // therefore be the pointer that protocol() returned.
  const auto* instance = reinterpret_cast<const SmbusController::Instance*>(self);
  return instance->owner->Execute(address, command, operation, pec, length, buffer);
}

EFI_STATUS EFIAPI SmbusUnsupported() {
  return EFI_UNSUPPORTED;
}

}  // namespace

SmbusController::SmbusController(const std::vector<profile::SpdEeprom>& eeproms) {
  instance_.protocol.Execute = SmbusExecute;
  instance_.protocol.ArpDevice = reinterpret_cast<VOID*>(&SmbusUnsupported);
  instance_.protocol.GetArpMap = reinterpret_cast<VOID*>(&SmbusUnsupported);
  instance_.protocol.Notify = reinterpret_cast<VOID*>(&SmbusUnsupported);
  instance_.owner = this;
  for (const profile::SpdEeprom& eeprom : eeproms) {
    // With two EEPROMs at one address, the later one replaces the earlier.
    eeproms_[eeprom.address] = eeprom;
  }
}

EFI_STATUS SmbusController::Execute(EFI_SMBUS_DEVICE_ADDRESS address,
                                    EFI_SMBUS_DEVICE_COMMAND command, EFI_SMBUS_OPERATION operation,
                                    BOOLEAN, UINTN* length, void* buffer) {
  if (operation != EfiSmbusReadByte) {
    return EFI_UNSUPPORTED;
  }
  if (length == nullptr || buffer == nullptr || *length < 1 || address.SmbusDeviceAddress > 0x7F ||
      command > 0xFF) {
    return EFI_INVALID_PARAMETER;
  }
  const uint8_t slave = static_cast<uint8_t>(address.SmbusDeviceAddress);
  const uint8_t offset = static_cast<uint8_t>(command);
  // Starts out as a failure, with the time taken before the hook below can advance the clock.
  SmbusTransfer transfer{slave, offset, 0, EFI_DEVICE_ERROR, clock_ ? clock_() : 0};
  if (time_hook_) {
    time_hook_(kByteReadMicroseconds);
  }
  auto it = eeproms_.find(slave);
  if (it != eeproms_.end() && it->second.fail_read_at != offset) {
    // Offsets past the stored contents read as 0xFF: with 128 bytes, offset 0x90 does.
    transfer.value = offset < it->second.bytes.size() ? it->second.bytes[offset] : 0xFF;
    transfer.status = EFI_SUCCESS;
    *static_cast<uint8_t*>(buffer) = transfer.value;
    *length = 1;
  }
  if (transfers_.size() < kMaxTransfersKept) {
    transfers_.push_back(transfer);
  }
  return transfer.status;
}

}  // namespace sim
