// DevicePathToAsciiText: the walk over a device path's nodes and the result buffer.
#include "lib/device_path_text.h"

#include "lib/memory.h"
#include "platform/firmware.h"

namespace {

BOOLEAN IsEndOfPath(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return (Node->Type == END_DEVICE_PATH_TYPE || Node->Type == END_DEVICE_PATH_TYPE_ALTERNATE) &&
         Node->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

INTN NodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output) {
  switch (Node->Type) {
    case HARDWARE_DEVICE_PATH:
      return HardwareNodeToText(Node, Output);
    case ACPI_DEVICE_PATH:
      return AcpiNodeToText(Node, Output);
    case MESSAGING_DEVICE_PATH:
      return MessagingNodeToText(Node, Output);
    case MEDIA_DEVICE_PATH:
      return MediaNodeToText(Node, Output);
    case END_DEVICE_PATH_TYPE:
      Output[0] = 0;
      return 0;
    case END_DEVICE_PATH_TYPE_ALTERNATE:
      Output[0] = '|';
      Output[1] = 0;
      return 1;
    default:
      return GenericNodeToText(Node, Output);
  }
}

}  // namespace

EFI_STATUS DevicePathToAsciiTextBounded(const EFI_DEVICE_PATH_PROTOCOL* Path, UINTN Size,
                                        CHAR8** Text) {
  if (Path == nullptr || Text == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  CHAR8 Working[DEVICE_PATH_TEXT_SIZE];
  CHAR8 NodeText[DEVICE_PATH_NODE_TEXT_SIZE];
  UINTN Written = 0;
  BOOLEAN Full = false;
  const UINT8* Start = reinterpret_cast<const UINT8*>(Path);
  UINTN Offset = 0;
  for (;;) {
    // A node must lie whole inside the walk's bound and advance it.
    if (Size - Offset < sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
      return EFI_UNSUPPORTED;
    }
    const auto* Node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Start + Offset);
    UINT16 Length = DevicePathNodeLength(Node);
    if (Length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || Length > Size - Offset) {
      return EFI_UNSUPPORTED;
    }
    INTN Count = NodeToText(Node, NodeText);
    if (Count < 0) {
      return EFI_UNSUPPORTED;
    }
    // A text that would not fit ends with the last node that does; the nodes after it are
    // still walked, so a malformed tail is refused all the same.
    if (!Full && Written + (UINTN)Count < DEVICE_PATH_TEXT_SIZE) {
      CopyMemory(Working + Written, NodeText, (UINTN)Count);
      Written += (UINTN)Count;
    } else {
      Full = true;
    }
    if (IsEndOfPath(Node)) {
      break;
    }
    Offset += Length;
  }
  // Boot-services pool, zero-filled so that the terminator comes with it.
  VOID* Block = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Written + 1, &Block)) || Block == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  CHAR8* Result = static_cast<CHAR8*>(Block);
  SetMemory(Result, 0, Written + 1);
  CopyMemory(Result, Working, Written);
  *Text = Result;
  return EFI_SUCCESS;
}

EFI_STATUS DevicePathToAsciiText(const EFI_DEVICE_PATH_PROTOCOL* Path, CHAR8** Text) {
  return DevicePathToAsciiTextBounded(Path, DEVICE_PATH_MAX_WALK, Text);
}
