// The SMBus host-controller protocol of the PI specification: Execute runs one bus operation.
#pragma once

#include "platform/efi_base.h"

// A 7-bit slave address in the low bits of a UINTN-wide bit field, passed by value.
struct EFI_SMBUS_DEVICE_ADDRESS {
  UINTN SmbusDeviceAddress;
};
static_assert(sizeof(EFI_SMBUS_DEVICE_ADDRESS) == 8, "passed as one register");

typedef UINTN EFI_SMBUS_DEVICE_COMMAND;

enum EFI_SMBUS_OPERATION : UINT32 {
  EfiSmbusQuickRead = 0,
  EfiSmbusQuickWrite = 1,
  EfiSmbusReceiveByte = 2,
  EfiSmbusSendByte = 3,
  EfiSmbusReadByte = 4,
  EfiSmbusWriteByte = 5,
  EfiSmbusReadWord = 6,
  EfiSmbusWriteWord = 7,
  EfiSmbusReadBlock = 8,
  EfiSmbusWriteBlock = 9,
  EfiSmbusProcessCall = 10,
  EfiSmbusBWBRProcessCall = 11,
};

struct EFI_SMBUS_HC_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_SMBUS_HC_EXECUTE_OPERATION)(const EFI_SMBUS_HC_PROTOCOL* This,
                                                           EFI_SMBUS_DEVICE_ADDRESS SlaveAddress,
                                                           EFI_SMBUS_DEVICE_COMMAND Command,
                                                           EFI_SMBUS_OPERATION Operation,
                                                           BOOLEAN PecCheck, UINTN* Length,
                                                           VOID* Buffer);

struct EFI_SMBUS_HC_PROTOCOL {
  EFI_SMBUS_HC_EXECUTE_OPERATION Execute;
  VOID* ArpDevice;
  VOID* GetArpMap;
  VOID* Notify;
};
