// A legacy-region protocol over the programmable attribute registers (PAM0 to PAM6) of the q35
// memory controller, device 0:0.0, configuration offsets 0x90 to 0x96. Each register holds two
// 2-bit fields, one per 16 KiB block from 0xC0000 to 0xEFFFF; PAM0's upper field covers the
// whole F segment. Field values: 0 = the bus (ROM), 1 = read-only shadow RAM (writes are
// dropped), 3 = read-write shadow RAM. Locking and unlocking act on whole blocks, so locking
// 64 bytes of the F segment locks all of it, as on the machine.
#include "adapter/adapter_pieces.h"
#include "platform/arch.h"
#include "platform/efi_guids.h"
#include "platform/efi_protocols.h"
#include "platform/firmware.h"

namespace {

constexpr UINT16 PCI_CONFIG_ADDRESS = 0xCF8;
constexpr UINT16 PCI_CONFIG_DATA = 0xCFC;
constexpr UINT8 PAM0 = 0x90;
constexpr UINT8 PAM_BUS = 0;
constexpr UINT8 PAM_READ_ONLY = 1;
constexpr UINT8 PAM_READ_WRITE = 3;

// One block whose attributes one field controls.
struct PAM_BLOCK {
  UINT32 Start;
  UINT32 Length;
  UINT8 Register;
  UINT8 Shift;
};

constexpr PAM_BLOCK PamBlocks[] = {
    {0xC0000, 0x4000, 0x91, 0},  {0xC4000, 0x4000, 0x91, 4}, {0xC8000, 0x4000, 0x92, 0},
    {0xCC000, 0x4000, 0x92, 4},  {0xD0000, 0x4000, 0x93, 0}, {0xD4000, 0x4000, 0x93, 4},
    {0xD8000, 0x4000, 0x94, 0},  {0xDC000, 0x4000, 0x94, 4}, {0xE0000, 0x4000, 0x95, 0},
    {0xE4000, 0x4000, 0x95, 4},  {0xE8000, 0x4000, 0x96, 0}, {0xEC000, 0x4000, 0x96, 4},
    {0xF0000, 0x10000, PAM0, 4},
};

UINT8 ReadHostBridge8(UINT8 Register) {
  ArchIoWrite32(PCI_CONFIG_ADDRESS, 0x80000000u | (Register & 0xFCu));
  return ArchIoRead8(static_cast<UINT16>(PCI_CONFIG_DATA + (Register & 3u)));
}

VOID WriteHostBridge8(UINT8 Register, UINT8 Value) {
  ArchIoWrite32(PCI_CONFIG_ADDRESS, 0x80000000u | (Register & 0xFCu));
  ArchIoWrite8(static_cast<UINT16>(PCI_CONFIG_DATA + (Register & 3u)), Value);
}

// Sets the field of every block that the range touches.
EFI_STATUS SetRangeAttribute(UINT32 Start, UINT32 Length, UINT8 Attribute, UINT32* Granularity) {
  UINT64 End = static_cast<UINT64>(Start) + Length;
  if (Length == 0 || Start < PamBlocks[0].Start || End > 0x100000) {
    return EFI_INVALID_PARAMETER;
  }
  UINT32 Largest = 0;
  for (const PAM_BLOCK& Block : PamBlocks) {
    if (Start >= Block.Start + Block.Length || End <= Block.Start) {
      continue;
    }
    UINT8 Value = ReadHostBridge8(Block.Register);
    Value = static_cast<UINT8>((Value & ~(3u << Block.Shift)) | (Attribute << Block.Shift));
    WriteHostBridge8(Block.Register, Value);
    Largest = Block.Length > Largest ? Block.Length : Largest;
  }
  if (Granularity != nullptr) {
    *Granularity = Largest;
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Decode(EFI_LEGACY_REGION_PROTOCOL*, UINT32 Start, UINT32 Length, BOOLEAN* On) {
  if (On == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return SetRangeAttribute(Start, Length, *On ? PAM_READ_WRITE : PAM_BUS, nullptr);
}

EFI_STATUS EFIAPI Lock(EFI_LEGACY_REGION_PROTOCOL*, UINT32 Start, UINT32 Length,
                       UINT32* Granularity) {
  return SetRangeAttribute(Start, Length, PAM_READ_ONLY, Granularity);
}

EFI_STATUS EFIAPI UnLock(EFI_LEGACY_REGION_PROTOCOL*, UINT32 Start, UINT32 Length,
                         UINT32* Granularity) {
  return SetRangeAttribute(Start, Length, PAM_READ_WRITE, Granularity);
}

EFI_LEGACY_REGION_PROTOCOL gLegacyRegion = {Decode, Lock, Lock, UnLock};

}  // namespace

EFI_STATUS InstallLegacyRegion(VOID) {
  VOID* Existing = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiLegacyRegionProtocolGuid, nullptr, &Existing))) {
    return EFI_ALREADY_STARTED;
  }
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gEfiLegacyRegionProtocolGuid, EFI_NATIVE_INTERFACE,
                                       &gLegacyRegion);
}
