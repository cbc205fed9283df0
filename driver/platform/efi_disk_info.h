// The disk information protocol, and the private device records that the firmware core's SATA
// and IDE drivers keep behind their instances: the pointer after the protocol's operations
// leads to the record that holds the drive's IDENTIFY data and its device kind.
#pragma once

#include "platform/efi_base.h"

struct EFI_DISK_INFO_PROTOCOL {
  EFI_GUID Interface;
  VOID* Inquiry;
  VOID* Identify;
  VOID* SenseData;
  VOID* WhichIde;
};

// The instance as the firmware core lays it out.
struct DISK_INFO_PRIVATE_INSTANCE {
  EFI_DISK_INFO_PROTOCOL DiskInfo;
  VOID* DeviceRecord;
};
static_assert(offsetof(DISK_INFO_PRIVATE_INSTANCE, DeviceRecord) == 0x30, "record pointer");

constexpr UINTN ATA_IDENTIFY_SIZE = 512;

// SATA device record: the device kind and the IDENTIFY data.
constexpr UINTN SATA_RECORD_DEVICE_KIND = 0x14;
constexpr UINTN SATA_RECORD_IDENTIFY = 0x1F;
constexpr UINTN SATA_RECORD_SIZE = SATA_RECORD_IDENTIFY + ATA_IDENTIFY_SIZE;

// IDE (ATAPI-node) device record: a block of IDENTIFY data followed by the device kind.
constexpr UINTN IDE_RECORD_BLOCK = 0x68;
constexpr UINTN IDE_RECORD_BLOCK_SIZE = 581;
constexpr UINTN IDE_BLOCK_DEVICE_KIND = 0x202;
constexpr UINTN IDE_RECORD_SIZE = IDE_RECORD_BLOCK + IDE_RECORD_BLOCK_SIZE;
