// Facts about the firmware's ACPI tables for the tests that look at them from the shell, taken
// when the adapter starts (before the driver): for each FADT the SDT protocol lists, its version
// mask (4 bytes), FIRMWARE_CTRL (4), X_FIRMWARE_CTRL (8) and the HardwareSignature of the FACS
// each of the two names (4 and 4, 0 where it names none) and the DSDT address (4), in the
// non-volatile variable "AcpiTableFacts": 28 bytes per FADT, at most four.
#include "adapter/adapter_pieces.h"
#include "adapter/pi_acpi_sdt.h"
#include "platform/firmware.h"

namespace {

constexpr UINTN MAX_FADTS = 4;
constexpr UINTN FACT_SIZE = 28;

UINT32 HardwareSignatureAt(UINT64 Address) {
  const UINT8* Facs = (const UINT8*)(UINTN)Address;
  if (Facs == nullptr || ReadTable32(Facs) != FACS_SIGNATURE) {
    return 0;
  }
  return ReadTable32(Facs + FACS_HARDWARE_SIGNATURE_OFFSET);
}

}  // namespace

EFI_STATUS RecordAcpiTableFacts(VOID) {
  EFI_ACPI_SDT_PROTOCOL* Sdt = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gEfiAcpiSdtProtocolGuid, nullptr, (VOID**)&Sdt)) ||
      Sdt == nullptr) {
    return EFI_NOT_FOUND;
  }
  UINT8 Facts[MAX_FADTS * FACT_SIZE] = {};
  UINTN Count = 0;
  for (UINTN Index = 0; Count < MAX_FADTS; Index++) {
    VOID* Table = nullptr;
    EFI_ACPI_TABLE_VERSION Version = 0;
    UINTN Key = 0;
    if (EFI_ERROR(Sdt->GetAcpiTable(Index, &Table, &Version, &Key))) {
      break;
    }
    const UINT8* Fadt = (const UINT8*)Table;
    if (Fadt == nullptr || ReadTable32(Fadt) != FADT_SIGNATURE) {
      continue;
    }
    UINT32 Length = ReadTable32(Fadt + ACPI_HEADER_LENGTH_OFFSET);
    UINT8* Fact = Facts + Count * FACT_SIZE;
    WriteTable32(Fact, Version);
    if (Length >= FADT_FIRMWARE_CTRL_OFFSET + 4) {
      UINT32 Facs = ReadTable32(Fadt + FADT_FIRMWARE_CTRL_OFFSET);
      WriteTable32(Fact + 4, Facs);
      WriteTable32(Fact + 16, HardwareSignatureAt(Facs));
    }
    if (Length >= FADT_DSDT_OFFSET + 4) {
      WriteTable32(Fact + 24, ReadTable32(Fadt + FADT_DSDT_OFFSET));
    }
    if (Length >= FADT_X_FIRMWARE_CTRL_OFFSET + 8) {
      UINT64 X = ReadTable64(Fadt + FADT_X_FIRMWARE_CTRL_OFFSET);
      WriteTable32(Fact + 8, (UINT32)X);
      WriteTable32(Fact + 12, (UINT32)(X >> 32));
      WriteTable32(Fact + 20, HardwareSignatureAt(X));
    }
    Count++;
  }
  return gRT->SetVariable(u"AcpiTableFacts", &gPlatformAdapterVariableGuid, 0x7, Count * FACT_SIZE,
                          Facts);
}
