// Allocation of the platform NVS area and its publication in "GNVS_PTR".
#include "acpi/platform_nvs_area.h"

#include "platform/efi_guids.h"
#include "platform/firmware.h"

static UINT8* mPlatformNvsArea;

static constexpr UINT32 GNVS_PTR_ATTRIBUTES = 0x6;  // boot-service and runtime access, volatile

UINT8* GetPlatformNvsArea(VOID) {
  return mPlatformNvsArea;
}

// The region declaration and "GNVS_PTR" carry 32-bit addresses, so a block the pool places at or
// above 4 GiB is given back: no address is published rather than a truncated one.
EFI_STATUS AllocatePlatformNvsArea(VOID* ImageHandle, VOID* SystemTable) {
  (void)ImageHandle;
  (void)SystemTable;
  VOID* Block = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiACPIMemoryNVS, PLATFORM_NVS_AREA_SIZE, &Block)) ||
      Block == nullptr) {
    return EFI_SUCCESS;
  }
  UINT64 Address = (UINT64)(UINTN)Block;
  if (Address + PLATFORM_NVS_AREA_SIZE > 0x100000000ULL) {
    gBS->FreePool(Block);
    return EFI_SUCCESS;
  }
  mPlatformNvsArea = (UINT8*)Block;
  UINT32 Published = (UINT32)Address;
  gRT->SetVariable(u"GNVS_PTR", &gNvsPointerVariableGuid, GNVS_PTR_ATTRIBUTES, sizeof Published,
                   &Published);
  return EFI_SUCCESS;
}
