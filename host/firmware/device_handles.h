// The device handles of a profile: USB devices (USB I/O protocol and device path) and disks
// (disk information protocol, device path, and the firmware core's private device record
// behind the instance). They are installed before the driver starts, as a bus driver would
// have left them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/efi_disk_info.h"
#include "platform/efi_usb_io.h"
#include "profile/profile.h"

namespace sim {

class ProtocolDatabase;

class DeviceHandles {
 public:
  DeviceHandles(const std::vector<profile::UsbDevice>& usb,
                const std::vector<profile::Disk>& disks);
  DeviceHandles(const DeviceHandles&) = delete;
  DeviceHandles& operator=(const DeviceHandles&) = delete;
  ~DeviceHandles();

  void InstallAll(ProtocolDatabase& protocols);

  struct UsbInstance;

  // When the driver asked for a USB device descriptor, and of which device (0-based).
  struct DescriptorRead {
    size_t device;
    uint64_t time_ns;
  };
  const std::vector<DescriptorRead>& descriptor_reads() const { return descriptor_reads_; }
  void NoteDescriptorRead(const UsbInstance* instance);
  void SetClock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }

  struct UsbInstance {
    EFI_USB_IO_PROTOCOL protocol;
    DeviceHandles* owner;
    size_t index;
    EFI_USB_DEVICE_DESCRIPTOR descriptor;
    bool descriptor_fails;
  };

 private:
  struct Usb {
    std::unique_ptr<UsbInstance> instance;
    std::vector<uint8_t> path;
  };
  struct DiskHandle {
    std::unique_ptr<DISK_INFO_PRIVATE_INSTANCE> instance;
    std::vector<uint8_t> record;
    std::vector<uint8_t> path;
  };

  std::vector<Usb> usb_;
  std::vector<DiskHandle> disks_;
  std::vector<DescriptorRead> descriptor_reads_;
  std::function<uint64_t()> clock_;
};

}  // namespace sim
