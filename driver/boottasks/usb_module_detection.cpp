// The USB modules, found by where they sit: the text of each USB device's device path is
// compared with the kind's location strings, and the first device whose text begins with one
// of them gives the kind's idVendor and idProduct.
#include "boottasks/module_detection.h"
#include "boottasks/module_detection_state.h"
#include "lib/device_path_text.h"
#include "lib/memory.h"
#include "platform/efi_guids.h"
#include "platform/efi_usb_io.h"
#include "platform/firmware.h"

MODULE_DETECTION_STATE gModuleDetection = {
    {0, 0, 0, 0},
    USB_MODULE_NOT_SEARCHED,
    USB_MODULE_NOT_SEARCHED,
    USB_MODULE_NOT_SEARCHED,
    USB_MODULE_NOT_SEARCHED,
};

namespace {

constexpr UINT32 kModuleIdAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// "N/A" is never the start of a device path's text: a kind with only that location is searched
// and never found on this machine.
const CHAR8* const kBluetoothLocations[] = {"Acpi(a0341d0, 0)\\PCI(12|0)\\USB(3,0)", "N/A",
                                            nullptr};
const CHAR8* const kNowhere[] = {"N/A", nullptr};

struct USB_MODULE_KIND {
  USB_MODULE_ID* Cache;
  const CHAR8* const* Locations;
  const CHAR16* Variable;  // null: the result is not stored in a variable
};

BOOLEAN TextStartsWith(const CHAR8* Text, const CHAR8* Prefix) {
  for (; *Prefix != 0; Text++, Prefix++) {
    if (*Text != *Prefix) {
      return false;  // also at the end of a text shorter than the prefix
    }
  }
  return true;
}

BOOLEAN IsAtLocation(EFI_HANDLE Handle, const CHAR8* const* Locations) {
  VOID* Path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &Path)) ||
      Path == nullptr) {
    return false;
  }
  CHAR8* Text = nullptr;
  if (EFI_ERROR(DevicePathToAsciiText(static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Path), &Text))) {
    return false;
  }
  BOOLEAN Found = false;
  for (const CHAR8* const* Location = Locations; *Location != nullptr && !Found; Location++) {
    Found = TextStartsWith(Text, *Location);
  }
  gBS->FreePool(Text);
  return Found;
}

// The device's IDs, or false when its USB I/O instance or its descriptor cannot be had; such a
// device is passed over like one at another place.
BOOLEAN ReadModuleId(EFI_HANDLE Handle, USB_MODULE_ID* Id) {
  VOID* Interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiUsbIoProtocolGuid, &Interface)) ||
      Interface == nullptr) {
    return false;
  }
  auto* UsbIo = static_cast<EFI_USB_IO_PROTOCOL*>(Interface);
  EFI_USB_DEVICE_DESCRIPTOR Descriptor;
  SetMemory(&Descriptor, 0, sizeof(Descriptor));
  if (EFI_ERROR(UsbIo->UsbGetDeviceDescriptor(UsbIo, &Descriptor))) {
    return false;
  }
  *Id = (USB_MODULE_ID)Descriptor.IdVendor | ((USB_MODULE_ID)Descriptor.IdProduct << 16);
  return true;
}

USB_MODULE_ID SearchUsbModule(const CHAR8* const* Locations) {
  UINTN Count = 0;
  EFI_HANDLE* Handles = nullptr;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &gEfiUsbIoProtocolGuid, nullptr, &Count, &Handles))) {
    Count = 0;
  }
  USB_MODULE_ID Found = 0;
  for (UINTN Index = 0; Index < Count && Handles != nullptr; Index++) {
    if (IsAtLocation(Handles[Index], Locations) && ReadModuleId(Handles[Index], &Found)) {
      break;
    }
  }
  if (Handles != nullptr) {
    gBS->FreePool(Handles);
  }
  return Found;
}

VOID DetectUsbModule(const USB_MODULE_KIND& Kind, USB_MODULE_ID* Id) {
  if (*Kind.Cache == USB_MODULE_NOT_SEARCHED) {
    USB_MODULE_ID Found = SearchUsbModule(Kind.Locations);
    if (Kind.Variable != nullptr) {
      gRT->SetVariable(Kind.Variable, &gEfiGlobalVariableGuid, kModuleIdAttributes, sizeof(Found),
                       &Found);
    }
    *Kind.Cache = Found;
  }
  *Id = *Kind.Cache;
}

}  // namespace

VOID GetBluetoothModuleId(USB_MODULE_ID* Id) {
  DetectUsbModule({&gModuleDetection.Bluetooth, kBluetoothLocations, u"BTModuleID"}, Id);
}

VOID GetComboBluetoothModuleId(USB_MODULE_ID* Id) {
  DetectUsbModule({&gModuleDetection.ComboBluetooth, kNowhere, u"ComboBTModuleID"}, Id);
}

VOID GetWimaxModuleId(USB_MODULE_ID* Id) {
  DetectUsbModule({&gModuleDetection.Wimax, kNowhere, u"WiMAXModuleID"}, Id);
}

VOID GetAuxUsbModuleId(USB_MODULE_ID* Id) {
  DetectUsbModule({&gModuleDetection.AuxUsb, kNowhere, nullptr}, Id);
}
