// The node renderers of the device path text, one per node type.
//
// Each known node reads its fields at fixed offsets; a node whose length field is shorter than
// the last byte its text shows is rendered in the generic form instead, so no renderer reads
// past the node it was given.
#include "lib/device_path_text.h"
#include "lib/print.h"
#include "platform/efi_base.h"

namespace {

// Offsets used with this pointer count from the start of the node, so the 4-byte header (type,
// subtype, length) comes first and a node's own fields begin at offset 4.
const UINT8* NodeBytes(const EFI_DEVICE_PATH_PROTOCOL* Node) {
  return reinterpret_cast<const UINT8*>(Node);
}

UINT16 NodeU16(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset) {
  const UINT8* Bytes = NodeBytes(Node) + Offset;
  // Built low byte first from single bytes, so the field may sit at an odd address: 0x34, 0x12
  // gives 0x1234.
  return (UINT16)(Bytes[0] | (Bytes[1] << 8));
}

UINT32 NodeU32(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Offset) {
  const UINT8* Bytes = NodeBytes(Node) + Offset;
  // Each byte is widened to UINT32 before its shift; otherwise a top byte of 0x80 or more would be
  // shifted into the sign bit of an int.
  return (UINT32)Bytes[0] | ((UINT32)Bytes[1] << 8) | ((UINT32)Bytes[2] << 16) |
         ((UINT32)Bytes[3] << 24);
}

// Bytes is the offset of the last byte needed plus one, header included. Callers must test this
// before they read any field past the header.
BOOLEAN NodeHolds(const EFI_DEVICE_PATH_PROTOCOL* Node, UINTN Bytes) {
  return DevicePathNodeLength(Node) >= Bytes;
}

// The GUID of vendor and GUID nodes, copied out of the node so that it is properly aligned.
INTN GuidNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output, const CHAR8* Format) {
  // 4 header bytes plus the 16 of the GUID. Vendor data after the GUID is not rendered, so two
  // nodes that differ only there give the same text.
  if (!NodeHolds(Node, 20)) {
    return GenericNodeToText(Node, Output);
  }
  EFI_GUID Guid;
  UINT8* Target = reinterpret_cast<UINT8*>(&Guid);
  for (UINTN Index = 0; Index < sizeof(Guid); Index++) {
    Target[Index] = NodeBytes(Node)[4 + Index];
  }
  return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, Format, &Guid);
}

}  // namespace

// The fallback of the other renderers: it reads just the type and subtype from the header, so it
// suits a node with no payload at all.
INTN GenericNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output) {
  return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "DevicePath(Type %i, SubType %i)",
                       (INT32)Node->Type, (INT32)Node->SubType);
}

INTN HardwareNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output) {
  switch (Node->SubType) {
    case HW_PCI_DP:
      // A node that is too short breaks out of the switch and reaches the generic text at the end,
      // as an unknown subtype does. The last byte shown is at offset 5, hence 6.
      if (!NodeHolds(Node, 6)) break;
      // The device byte at offset 5 is printed before the function byte at offset 4: bytes 0x00,
      // 0x12 give "PCI(12|0)\".
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "PCI(%X|%X)\\",
                           (UINT32)NodeBytes(Node)[5], (UINT32)NodeBytes(Node)[4]);
    case HW_PCCARD_DP:
      if (!NodeHolds(Node, 5)) break;
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "Pccard(Socket %i)\\",
                           (INT32)NodeBytes(Node)[4]);
    case HW_VENDOR_DP:
      return GuidNodeToText(Node, Output, "VenHw(%g)\\");
    default:
      break;
  }
  return GenericNodeToText(Node, Output);
}

INTN AcpiNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output) {
  // Two 32-bit fields, at offsets 4 and 8, end at byte 12. The bytes D0 41 03 0A at offset 4 read
  // as 0x0A0341D0 and print as "a0341d0".
  if (Node->SubType != ACPI_DP || !NodeHolds(Node, 12)) {
    return GenericNodeToText(Node, Output);
  }
  return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "Acpi(%x, %x)\\", NodeU32(Node, 4),
                       NodeU32(Node, 8));
}

INTN MessagingNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output) {
  switch (Node->SubType) {
    case MSG_ATAPI_DP: {
      if (!NodeHolds(Node, 8) || NodeBytes(Node)[4] > 1) break;
      const CHAR8* Role = NodeBytes(Node)[4] == 0 ? "Master" : "Slave";
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "ATA(%s, %i)\\", Role,
                           (INT32)NodeU16(Node, 6));
    }
    case MSG_SCSI_DP:
      if (!NodeHolds(Node, 8)) break;
      // Two 16-bit fields at offsets 4 and 6, which is why 8 bytes are required above.
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "SCSI(%i, %i)\\",
                           (INT32)NodeU16(Node, 4), (INT32)NodeU16(Node, 6));
    case MSG_USB_DP:
      if (!NodeHolds(Node, 6)) break;
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "USB(%x,%x)\\",
                           (UINT32)NodeBytes(Node)[4], (UINT32)NodeBytes(Node)[5]);
    case MSG_VENDOR_DP:
      return GuidNodeToText(Node, Output, "VenMsg(%g)\\");
    default:
      break;
  }
  return GenericNodeToText(Node, Output);
}

INTN MediaNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output) {
  switch (Node->SubType) {
    case MEDIA_HARDDRIVE_DP:
      // The signature is never rendered.
      if (!NodeHolds(Node, 8)) break;
      // Only the partition number at offsets 4 to 7 is read, so the text cannot tell apart two
      // disks that have the same partition number.
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "HD(Part%i, Sig %s)\\",
                           (INT32)NodeU32(Node, 4), "?");
    case MEDIA_CDROM_DP:
      if (!NodeHolds(Node, 8)) break;
      return PrintToBuffer(Output, DEVICE_PATH_NODE_TEXT_SIZE, "CDROM(Entry%i)\\",
                           (INT32)NodeU32(Node, 4));
    case MEDIA_VENDOR_DP:
      return GuidNodeToText(Node, Output, "VenMedia(%g)\\");
    case MEDIA_GUID_DP:
      return GuidNodeToText(Node, Output, "%g\\");
    default:
      break;
  }
  return GenericNodeToText(Node, Output);
}
