// Points the DSDT's operation region EXBU at the platform NVS area, in place, once the ACPI
// tables are built.
#include "acpi/acpi_hooks.h"
#include "acpi/acpi_support.h"
#include "acpi/aml_locator.h"
#include "acpi/platform_nvs_area.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

static EFI_ACPI_SUPPORT_PROTOCOL* mAcpiSupport;

static constexpr UINT32 DSDT_SIGNATURE = AcpiSignature('D', 'S', 'D', 'T');
static constexpr UINT8 AML_DWORD_PREFIX = 0x0C;
static constexpr UINT8 AML_WORD_PREFIX = 0x0B;

// The declaration's bytes from DataStart: space, DWordPrefix, offset (4), WordPrefix, length (2).
static constexpr UINTN REGION_OFFSET_PREFIX = 1;
static constexpr UINTN REGION_OFFSET_VALUE = 2;
static constexpr UINTN REGION_LENGTH_PREFIX = 6;
static constexpr UINTN REGION_LENGTH_VALUE = 7;
static constexpr UINTN REGION_DATA_BYTES = 9;

// The 32-bit DSDT address of the first FADT that is long enough to hold it; 0 when none.
UINT64 FindDsdtAddress(VOID) {
  for (INTN Index = 0;; ++Index) {
    const UINT8* Fadt = nullptr;
    if (EFI_ERROR(GetListedTable(mAcpiSupport, Index, FADT_SIGNATURE, FADT_DSDT_OFFSET + 4, &Fadt,
                                 nullptr))) {
      return 0;
    }
    if (Fadt != nullptr) {
      return ReadTable32(Fadt + FADT_DSDT_OFFSET);
    }
  }
}

// Writes the area's address and length into the declaration. Only a declaration compiled with
// a DWordConst offset and a WordConst length, wholly inside the table, is written.
static EFI_STATUS WriteRegionDeclaration(UINT8* Dsdt, UINT32 Length, const UINT8* DataStart) {
  const UINT8* End = Dsdt + Length;
  if ((UINTN)(End - DataStart) < REGION_DATA_BYTES ||
      DataStart[REGION_OFFSET_PREFIX] != AML_DWORD_PREFIX ||
      DataStart[REGION_LENGTH_PREFIX] != AML_WORD_PREFIX) {
    return EFI_UNSUPPORTED;
  }
  UINT8* Data = Dsdt + (DataStart - Dsdt);
  WriteTable32(Data + REGION_OFFSET_VALUE, (UINT32)(UINTN)GetPlatformNvsArea());
  WriteTable16(Data + REGION_LENGTH_VALUE, (UINT16)PLATFORM_NVS_AREA_SIZE);
  Dsdt[ACPI_HEADER_CHECKSUM_OFFSET] = 0;
  Dsdt[ACPI_HEADER_CHECKSUM_OFFSET] = AcpiTableChecksum(Dsdt, Length);
  return EFI_SUCCESS;
}

EFI_STATUS PatchDsdtNvsRegion(VOID* Event, VOID* Context) {
  (void)Event;
  (void)Context;
  UINT8* Area = GetPlatformNvsArea();
  if (Area == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  gBS->SetMem(Area, PLATFORM_NVS_AREA_SIZE, 0);
  EFI_STATUS Status =
      gBS->LocateProtocol(&gEfiAcpiSupportProtocolGuid, nullptr, (VOID**)&mAcpiSupport);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (mAcpiSupport == nullptr) {
    return EFI_NOT_FOUND;
  }
  UINT8* Dsdt = (UINT8*)(UINTN)FindDsdtAddress();
  if (Dsdt == nullptr) {
    return EFI_SUCCESS;
  }
  UINT32 Length = ReadTable32(Dsdt + ACPI_HEADER_LENGTH_OFFSET);
  if (ReadTable32(Dsdt) != DSDT_SIGNATURE || Length < ACPI_TABLE_HEADER_SIZE) {
    return EFI_NOT_FOUND;
  }
  AML_OBJECT_INFO Info;
  Status = AmlFindObject(Dsdt + ACPI_TABLE_HEADER_SIZE, Length - ACPI_TABLE_HEADER_SIZE, "EXBU",
                         AML_KIND_OPERATION_REGION, &Info);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return WriteRegionDeclaration(Dsdt, Length, Info.DataStart);
}
