// The serial field of a disk's IDENTIFY data, read from the device record that the firmware
// core's SATA and IDE drivers keep behind their disk information instance.
#include "boottasks/system_config.h"
#include "lib/device_path_text.h"
#include "lib/memory.h"
#include "platform/efi_device_path.h"
#include "platform/efi_disk_info.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

// Copies a disk's serial out of IDENTIFY data that the storage drivers already hold in memory; no
// command goes to the disk. ReadDiskSerialField takes the handles with disk information, and
// ReadHandleIdentify walks each one's device path until a SATA or ATAPI node selects the matching
// reader. The readers depend on the drivers' private record layouts, so the offsets must match
// those drivers.
constexpr UINTN kIdentifySerialOffset = 20;
constexpr UINT32 kAcceptedDeviceKind = 0;

// NodeNext continues along the path, NodeStop gives up on the handle, and NodeFound means Identify
// has been filled.
enum DISK_NODE_RESULT : UINT8 { NodeNext, NodeStop, NodeFound };

UINT32 ReadU32(const UINT8* Bytes) {
  // Built byte by byte, lowest first, so the address needs no alignment: 01 02 00 00 gives 0x201.
  return (UINT32)Bytes[0] | ((UINT32)Bytes[1] << 8) | ((UINT32)Bytes[2] << 16) |
         ((UINT32)Bytes[3] << 24);
}

// The device record behind the handle's disk information instance; null when there is none.
const UINT8* DeviceRecord(EFI_HANDLE Handle) {
  VOID* Interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDiskInfoProtocolGuid, &Interface)) ||
      Interface == nullptr) {
    return nullptr;
  }
  // The protocol pointer is treated as the start of the driver's larger private structure, which
  // holds the record pointer.
  return static_cast<const UINT8*>(
      static_cast<const DISK_INFO_PRIVATE_INSTANCE*>(Interface)->DeviceRecord);
}

DISK_NODE_RESULT TakeSataIdentify(EFI_HANDLE Handle, UINT8* Identify) {
  const UINT8* Record = DeviceRecord(Handle);
  // Without a record no other node of this handle can help, so the walk stops; a record of another
  // kind just passes to the next node.
  if (Record == nullptr) {
    return NodeStop;
  }
  if (ReadU32(Record + SATA_RECORD_DEVICE_KIND) != kAcceptedDeviceKind) {
    return NodeNext;
  }
  CopyMemory(Identify, Record + SATA_RECORD_IDENTIFY, ATA_IDENTIFY_SIZE);
  return NodeFound;
}

DISK_NODE_RESULT TakeIdeIdentify(EFI_HANDLE Handle, UINT8* Identify) {
  const UINT8* Record = DeviceRecord(Handle);
  if (Record == nullptr) {
    return NodeStop;
  }
  // In the IDE record the IDENTIFY data opens an inner block, and the device kind is counted from
  // that block, not from the record.
  const UINT8* Block = Record + IDE_RECORD_BLOCK;
  if (ReadU32(Block + IDE_BLOCK_DEVICE_KIND) != kAcceptedDeviceKind) {
    return NodeNext;
  }
  CopyMemory(Identify, Block, ATA_IDENTIFY_SIZE);
  return NodeFound;
}

// Walks the handle's device path to its end node, a malformed node or the walk's bound.
BOOLEAN ReadHandleIdentify(EFI_HANDLE Handle, UINT8* Identify) {
  VOID* Path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &Path)) ||
      Path == nullptr) {
    return false;
  }
  const UINT8* Node = static_cast<const UINT8*>(Path);
  for (UINTN Walked = 0; Walked < DEVICE_PATH_MAX_WALK;) {
    const auto* Header = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(Node);
    UINT16 Length = DevicePathNodeLength(Header);
    // The length test also keeps the walk moving: a node of length 0 would leave Node and Walked
    // where they are and loop forever.
    if (Header->Type == END_DEVICE_PATH_TYPE || Header->Type == END_DEVICE_PATH_TYPE_ALTERNATE ||
        Length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) {
      return false;
    }
    DISK_NODE_RESULT Result = NodeNext;
    if (Header->Type == MESSAGING_DEVICE_PATH && Header->SubType == MSG_SATA_DP) {
      Result = TakeSataIdentify(Handle, Identify);
    } else if (Header->Type == MESSAGING_DEVICE_PATH && Header->SubType == MSG_ATAPI_DP) {
      Result = TakeIdeIdentify(Handle, Identify);
    }
    if (Result != NodeNext) {
      return Result == NodeFound;
    }
    Node += Length;
    Walked += Length;
  }
  return false;
}

}  // namespace

VOID ReadDiskSerialField(SYSTEM_CONFIG_RECORD* Record) {
  UINTN Count = 0;
  EFI_HANDLE* Handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiDiskInfoProtocolGuid, nullptr, &Count,
                                        &Handles)) ||
      Handles == nullptr) {
    return;
  }
  UINT8 Identify[ATA_IDENTIFY_SIZE];
  BOOLEAN Found = false;
  for (UINTN Index = 0; Index < Count; Index++) {
    // Identify is written just on success, and Found stays set afterwards. A later handle that
    // fails copies the same serial again, while one that succeeds replaces it: with success,
    // failure, success, the third disk's serial remains. If none succeeds, DiskSerial is left
    // untouched.
    if (ReadHandleIdentify(Handles[Index], Identify)) {
      Found = true;
    }
    if (Found) {
      // Byte 20 is word 10 of the IDENTIFY data, where ATA places the serial number. The bytes are
      // copied in their stored order, in which ATA swaps the two characters of a word.
      CopyMemory(Record->DiskSerial, Identify + kIdentifySerialOffset, SYSTEM_CONFIG_SERIAL_SIZE);
    }
  }
  // The handle array was allocated for this caller, who has to free it.
  gBS->FreePool(Handles);
}
