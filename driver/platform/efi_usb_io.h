// The USB I/O protocol of the UEFI specification, as far as the driver uses it: the device
// descriptor of the device behind a handle.
#pragma once

#include "platform/efi_base.h"

#pragma pack(push, 1)
// The 16-bit members already sit at even offsets (2, 8, 10 and 12), so packing moves nothing; it
// lowers the alignment to 1, which lets the structure overlay a buffer at an odd address.
struct EFI_USB_DEVICE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 BcdUSB;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
  UINT8 MaxPacketSize0;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  // The three Str members are string descriptor indexes, not text; 0 means the device has no such
  // string.
  UINT8 StrManufacturer;
  UINT8 StrProduct;
  UINT8 StrSerialNumber;
  UINT8 NumConfigurations;
};
#pragma pack(pop)
static_assert(sizeof(EFI_USB_DEVICE_DESCRIPTOR) == 18, "USB device descriptor");
static_assert(offsetof(EFI_USB_DEVICE_DESCRIPTOR, IdVendor) == 8, "idVendor");
static_assert(offsetof(EFI_USB_DEVICE_DESCRIPTOR, IdProduct) == 10, "idProduct");

struct EFI_USB_IO_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_USB_IO_GET_DEVICE_DESCRIPTOR)(EFI_USB_IO_PROTOCOL* This,
                                                             EFI_USB_DEVICE_DESCRIPTOR* Descriptor);

// The six opaque slots in front put UsbGetDeviceDescriptor at offset 48. That call fills a
// descriptor supplied by the caller.
struct EFI_USB_IO_PROTOCOL {
  VOID* UsbControlTransfer;
  VOID* UsbBulkTransfer;
  VOID* UsbAsyncInterruptTransfer;
  VOID* UsbSyncInterruptTransfer;
  VOID* UsbIsochronousTransfer;
  VOID* UsbAsyncIsochronousTransfer;
  EFI_USB_IO_GET_DEVICE_DESCRIPTOR UsbGetDeviceDescriptor;
  VOID* UsbGetConfigDescriptor;
  VOID* UsbGetInterfaceDescriptor;
  VOID* UsbGetEndpointDescriptor;
  VOID* UsbGetStringDescriptor;
  VOID* UsbGetSupportedLanguages;
  VOID* UsbPortReset;
};
static_assert(offsetof(EFI_USB_IO_PROTOCOL, UsbGetDeviceDescriptor) == 6 * 8, "position 6");
