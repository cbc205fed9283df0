// The SPD checksum check, run once at start-up and again whenever an SMBus host controller is
// installed.
#include "setup/spd_check.h"

#include "core/driver_services.h"
#include "hw/ec.h"
#include "platform/arch.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "setup/setup_hooks.h"

namespace {

constexpr UINT8 kSpdMemoryTypeOffset = 2;
constexpr UINT8 kSpdChecksumOffset = 63;
constexpr UINT8 kFirstTypeWithoutChecksumTest = 11;  // DDR3

// The EC byte for fatal error codes 1 to 5; every other code gives 0.
constexpr UINT8 kFatalErrorEcBytes[] = {0x00, 0x35, 0x22, 0x32, 0x33, 0x05};

EFI_EVENT gSpdCheckEvent;
VOID* gSpdCheckRegistration;

}  // namespace

EFI_STATUS ReadSpdByte(const EFI_SMBUS_HC_PROTOCOL* Smbus, UINT8 Address, UINT8 Offset,
                       UINT8* Value) {
  UINTN Length = 1;
  EFI_SMBUS_DEVICE_ADDRESS Slave = {Address};
  return Smbus->Execute(Smbus, Slave, Offset, EfiSmbusReadByte, false, &Length, Value);
}

BOOLEAN PlatformMemoryCheck(VOID) {
  return true;
}

VOID ReportFatalErrorToEc(UINT8 Code) {
  UINT8 EcByte = Code < sizeof(kFatalErrorEcBytes) ? kFatalErrorEcBytes[Code] : 0;
  EcWriteByte(EC_FATAL_ERROR_CODE, EcByte);
  ArchDeadLoop();
}

// Any failed read abandons the check without a report: only a checksum that was read and is
// wrong stops the boot.
VOID EFIAPI CheckSpdChecksum(EFI_EVENT, VOID*) {
  VOID* Interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiSmbusHcProtocolGuid, nullptr, &Interface)) ||
      Interface == nullptr) {
    return;
  }
  const auto* Smbus = static_cast<const EFI_SMBUS_HC_PROTOCOL*>(Interface);
  UINT8 MemoryType = 0;
  if (EFI_ERROR(ReadSpdByte(Smbus, SPD_MODULE_ADDRESS, kSpdMemoryTypeOffset, &MemoryType))) {
    return;
  }
  if (MemoryType < kFirstTypeWithoutChecksumTest) {
    UINT8 Sum = 0;
    for (UINT8 Offset = 0; Offset < kSpdChecksumOffset; Offset++) {
      UINT8 Byte = 0;
      if (EFI_ERROR(ReadSpdByte(Smbus, SPD_MODULE_ADDRESS, Offset, &Byte))) {
        return;
      }
      Sum = (UINT8)(Sum + Byte);
    }
    UINT8 Checksum = 0;
    if (EFI_ERROR(ReadSpdByte(Smbus, SPD_MODULE_ADDRESS, kSpdChecksumOffset, &Checksum))) {
      return;
    }
    if (Checksum != Sum) {
      ReportFatalErrorToEc(FATAL_ERROR_SPD_CHECKSUM);
    }
  }
  if (!PlatformMemoryCheck()) {
    ReportFatalErrorToEc(FATAL_ERROR_SPD_CHECKSUM);
  }
}

// Checks a controller that is already there, and every one installed later.
EFI_STATUS RegisterSpdCheck(VOID*, VOID*) {
  RegisterProtocolCallback(&gEfiSmbusHcProtocolGuid, CheckSpdChecksum, nullptr, &gSpdCheckEvent,
                           &gSpdCheckRegistration);
  CheckSpdChecksum(gSpdCheckEvent, nullptr);
  return EFI_SUCCESS;
}
