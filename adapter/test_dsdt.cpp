// For tests in OVMF, whose own DSDT has no EXBU region: when the non-volatile variable
// "TestDsdt" holds a DSDT, it is written over the firmware's DSDT in place (so that the table
// keeps its address and the FADT stays as it is), before the driver looks for the region. Only a
// table that fits in the firmware's DSDT is put there.
#include "adapter/adapter_pieces.h"
#include "adapter/pi_acpi_sdt.h"
#include "lib/memory.h"
#include "platform/firmware.h"

namespace {

constexpr UINT32 DSDT_SIGNATURE = AcpiSignature('D', 'S', 'D', 'T');

// The DSDT the first FADT the SDT protocol lists names.
UINT8* FirmwareDsdt(VOID) {
  EFI_ACPI_SDT_PROTOCOL* Sdt = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiAcpiSdtProtocolGuid, nullptr, (VOID**)&Sdt)) ||
      Sdt == nullptr) {
    return nullptr;
  }
  for (UINTN Index = 0;; Index++) {
    VOID* Table = nullptr;
    EFI_ACPI_TABLE_VERSION Version = 0;
    UINTN Key = 0;
    if (EFI_ERROR(Sdt->GetAcpiTable(Index, &Table, &Version, &Key))) {
      return nullptr;
    }
    const UINT8* Fadt = (const UINT8*)Table;
    if (Fadt != nullptr && ReadTable32(Fadt) == FADT_SIGNATURE &&
        ReadTable32(Fadt + ACPI_HEADER_LENGTH_OFFSET) >= FADT_DSDT_OFFSET + 4) {
      UINT8* Dsdt = (UINT8*)(UINTN)ReadTable32(Fadt + FADT_DSDT_OFFSET);
      return Dsdt != nullptr && ReadTable32(Dsdt) == DSDT_SIGNATURE ? Dsdt : nullptr;
    }
  }
}

}  // namespace

EFI_STATUS InstallTestDsdt(VOID) {
  UINTN Size = 0;
  if (gRT->GetVariable(u"TestDsdt", &gPlatformAdapterVariableGuid, nullptr, &Size, nullptr) !=
      EFI_BUFFER_TOO_SMALL) {
    return EFI_NOT_FOUND;
  }
  UINT8* Dsdt = FirmwareDsdt();
  if (Dsdt == nullptr || Size < ACPI_TABLE_HEADER_SIZE ||
      Size > ReadTable32(Dsdt + ACPI_HEADER_LENGTH_OFFSET)) {
    return EFI_NOT_FOUND;
  }
  VOID* Replacement = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Size, &Replacement))) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS Status =
      gRT->GetVariable(u"TestDsdt", &gPlatformAdapterVariableGuid, nullptr, &Size, Replacement);
  const UINT8* Bytes = (const UINT8*)Replacement;
  if (!EFI_ERROR(Status) && ReadTable32(Bytes) == DSDT_SIGNATURE &&
      ReadTable32(Bytes + ACPI_HEADER_LENGTH_OFFSET) == Size) {
    CopyMemory(Dsdt, Bytes, Size);
  } else {
    Status = EFI_INVALID_PARAMETER;
  }
  gBS->FreePool(Replacement);
  return Status;
}
