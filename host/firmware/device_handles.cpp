/*
 * Turns the profile's USB devices and disks into simulated protocol instances. The constructor
 * builds them in memory, and InstallAll then gives each device a handle with its device path and
 * its USB I/O or disk information protocol. The database receives pointers into storage this
 * object owns, so the object has to outlive their use. Of the protocol functions, only the USB
 * descriptor read delivers data, and it reports each call to NoteDescriptorRead; the others answer
 * EFI_UNSUPPORTED.
 */
#include "firmware/device_handles.h"

#include <cstring>

#include "firmware/device_path_builder.h"
#include "firmware/protocol_database.h"
#include "platform/efi_guids.h"

namespace sim {
namespace {

// The interface GUIDs a disk information instance names: AHCI devices and IDE devices.
constexpr EFI_GUID kDiskInfoAhciInterface = {
    0x9E498932, 0x4ABC, 0x45AF, {0xA3, 0x4D, 0x02, 0x47, 0x78, 0x7B, 0xE7, 0xC6}};
constexpr EFI_GUID kDiskInfoIdeInterface = {
    0x5E948FE3, 0x26D3, 0x42B5, {0xAF, 0x17, 0x61, 0x02, 0x87, 0x18, 0x8D, 0xEC}};

EFI_STATUS EFIAPI GetDeviceDescriptor(EFI_USB_IO_PROTOCOL* self,
                                      EFI_USB_DEVICE_DESCRIPTOR* descriptor) {
  // The cast back from the protocol pointer requires that member to stay first in UsbInstance. The
  // read is noted before any check, so failing reads are noted as well.
  auto* instance = reinterpret_cast<DeviceHandles::UsbInstance*>(self);
  instance->owner->NoteDescriptorRead(instance);
  if (descriptor == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (instance->descriptor_fails) {
    return EFI_DEVICE_ERROR;
  }
  *descriptor = instance->descriptor;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Unsupported() {
  return EFI_UNSUPPORTED;
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  std::memcpy(&bytes[offset], &value, sizeof value);
}

// 512 bytes of IDENTIFY DEVICE data: words 10 to 19 hold the serial field as the drive
// reports it, padded with spaces; word 0 says a fixed ATA device.
std::vector<uint8_t> IdentifyData(const std::string& serial) {
  std::vector<uint8_t> identify(ATA_IDENTIFY_SIZE, 0);
  identify[0] = 0x40;
  // Word 10 starts at byte 20, and ten words are 20 bytes. A 3-character serial is followed by 17
  // spaces; one longer than 20 is cut, with no terminator.
  std::memset(&identify[20], ' ', 20);
  std::memcpy(&identify[20], serial.data(), serial.size() < 20 ? serial.size() : 20);
  return identify;
}

std::vector<uint8_t> DeviceRecord(const profile::Disk& disk) {
  const std::vector<uint8_t> identify = IdentifyData(disk.serial);
  if (disk.kind == profile::Disk::Kind::kSata) {
    std::vector<uint8_t> record(SATA_RECORD_SIZE, 0);
    Put32(record, SATA_RECORD_DEVICE_KIND, disk.device_kind);
    std::memcpy(&record[SATA_RECORD_IDENTIFY], identify.data(), identify.size());
    return record;
  }
  // In this layout the identify data opens a block inside the record, and the device kind's offset
  // counts from that block, not from the record's start.
  std::vector<uint8_t> record(IDE_RECORD_SIZE, 0);
  std::memcpy(&record[IDE_RECORD_BLOCK], identify.data(), identify.size());
  Put32(record, IDE_RECORD_BLOCK + IDE_BLOCK_DEVICE_KIND, disk.device_kind);
  return record;
}

}  // namespace

DeviceHandles::DeviceHandles(const std::vector<profile::UsbDevice>& usb,
                             const std::vector<profile::Disk>& disks) {
  for (const profile::UsbDevice& device : usb) {
    Usb entry;
    // Allocated on its own, so the instance keeps its address when usb_ grows and its entries
    // move.
    entry.instance = std::make_unique<UsbInstance>();
    UsbInstance& instance = *entry.instance;
    void* unsupported = reinterpret_cast<void*>(&Unsupported);
    void** slots = reinterpret_cast<void**>(&instance.protocol);
    for (size_t i = 0; i < sizeof(EFI_USB_IO_PROTOCOL) / sizeof(void*); ++i) slots[i] = unsupported;
    instance.protocol.UsbGetDeviceDescriptor = GetDeviceDescriptor;
    instance.owner = this;
    // Taken before the push_back, so it equals the device's position in usb_, 0 for the first.
    instance.index = usb_.size();
    instance.descriptor = {};
    instance.descriptor.Length = sizeof(EFI_USB_DEVICE_DESCRIPTOR);
    instance.descriptor.DescriptorType = 1;
    instance.descriptor.BcdUSB = 0x0200;
    instance.descriptor.DeviceClass = 0xE0;  // wireless controller
    instance.descriptor.MaxPacketSize0 = 64;
    instance.descriptor.IdVendor = device.vendor;
    instance.descriptor.IdProduct = device.product;
    instance.descriptor.NumConfigurations = 1;
    instance.descriptor_fails = device.descriptor_fails;
    entry.path = BuildDevicePath(device.path);
    usb_.push_back(std::move(entry));
  }
  for (const profile::Disk& disk : disks) {
    DiskHandle entry;
    entry.instance = std::make_unique<DISK_INFO_PRIVATE_INSTANCE>();
    const bool sata = disk.kind == profile::Disk::Kind::kSata;
    // The same kSata test as in DeviceRecord, so the interface GUID agrees with the record layout.
    entry.instance->DiskInfo.Interface = sata ? kDiskInfoAhciInterface : kDiskInfoIdeInterface;
    void* unsupported = reinterpret_cast<void*>(&Unsupported);
    entry.instance->DiskInfo.Inquiry = unsupported;
    entry.instance->DiskInfo.Identify = unsupported;
    entry.instance->DiskInfo.SenseData = unsupported;
    entry.instance->DiskInfo.WhichIde = unsupported;
    if (disk.record) {
      entry.record = DeviceRecord(disk);
    }
    // Moving the entry into disks_ hands over the record's heap buffer, so this pointer stays
    // valid after the push_back.
    entry.instance->DeviceRecord = entry.record.empty() ? nullptr : entry.record.data();
    entry.path = BuildDevicePath(disk.path.nodes.empty() ? DefaultDiskPath(disk.kind) : disk.path);
    disks_.push_back(std::move(entry));
  }
}

DeviceHandles::~DeviceHandles() = default;

void DeviceHandles::NoteDescriptorRead(const UsbInstance* instance) {
  constexpr size_t kMaxReadsKept = 4096;
  // Keeps the first 4096 reads and drops later ones, which bounds the list for a driver that
  // polls. The time is 0 while no clock is set.
  if (descriptor_reads_.size() < kMaxReadsKept) {
    descriptor_reads_.push_back({instance->index, clock_ ? clock_() : 0});
  }
}

void DeviceHandles::InstallAll(ProtocolDatabase& protocols) {
  for (Usb& device : usb_) {
    // A null handle asks Install for a new one, and the second call adds its protocol to that same
    // handle. The path goes on first, so it is there when the other protocol appears.
    EFI_HANDLE handle = nullptr;
    protocols.Install(&handle, gEfiDevicePathProtocolGuid, device.path.data());
    protocols.Install(&handle, gEfiUsbIoProtocolGuid, &device.instance->protocol);
  }
  for (DiskHandle& disk : disks_) {
    EFI_HANDLE handle = nullptr;
    protocols.Install(&handle, gEfiDevicePathProtocolGuid, disk.path.data());
    protocols.Install(&handle, gEfiDiskInfoProtocolGuid, &disk.instance->DiskInfo);
  }
}

}  // namespace sim
