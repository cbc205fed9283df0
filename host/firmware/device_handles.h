// The device handles of a profile: USB devices (USB I/O protocol and device path) and disks
// (disk information protocol, device path, and the firmware core's private device record
// behind the instance). They are installed before the driver starts, as a bus driver would
// have left them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/efi_disk_info.h"
#include "core/platform/efi_usb_io.h"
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

  // How often the driver asked for a USB device descriptor, for the report.
  uint32_t descriptor_reads() const { return descriptor_reads_; }
  void CountDescriptorRead() { ++descriptor_reads_; }

  struct UsbInstance {
    EFI_USB_IO_PROTOCOL protocol;
    DeviceHandles* owner;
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
  uint32_t descriptor_reads_ = 0;
};

}  // namespace sim
