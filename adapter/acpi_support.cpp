// The ACPI support protocol over the firmware's ACPI SDT protocol: the same tables, by index, in
// place (the SDT protocol hands out the installed tables themselves, as the driver expects).
#include "adapter/adapter_pieces.h"
#include "adapter/pi_acpi_sdt.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"

namespace {

EFI_ACPI_SDT_PROTOCOL* gAcpiSdt = nullptr;

EFI_STATUS EFIAPI GetAcpiTableOverSdt(EFI_ACPI_SUPPORT_PROTOCOL* This, INTN Index, VOID** Table,
                                      EFI_ACPI_TABLE_VERSION* Version, UINTN* Handle) {
  (void)This;
  if (Index < 0 || Table == nullptr || Version == nullptr || Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return gAcpiSdt->GetAcpiTable((UINTN)Index, Table, Version, Handle);
}

// The tables come from the firmware's own ACPI code; nobody installs tables through this one.
EFI_STATUS EFIAPI SetAcpiTableRefused(EFI_ACPI_SUPPORT_PROTOCOL*, VOID*, BOOLEAN,
                                      EFI_ACPI_TABLE_VERSION, UINTN*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI PublishTablesRefused(EFI_ACPI_SUPPORT_PROTOCOL*, EFI_ACPI_TABLE_VERSION) {
  return EFI_UNSUPPORTED;
}

EFI_ACPI_SUPPORT_PROTOCOL gAcpiSupport = {GetAcpiTableOverSdt, SetAcpiTableRefused,
                                          PublishTablesRefused};

}  // namespace

EFI_STATUS InstallAcpiSupport(VOID) {
  EFI_STATUS Status = gBS->LocateProtocol(&gEfiAcpiSdtProtocolGuid, nullptr, (VOID**)&gAcpiSdt);
  if (EFI_ERROR(Status) || gAcpiSdt == nullptr) {
    return EFI_NOT_FOUND;
  }
  EFI_HANDLE Handle = nullptr;
  return gBS->InstallProtocolInterface(&Handle, &gEfiAcpiSupportProtocolGuid, EFI_NATIVE_INTERFACE,
                                       &gAcpiSupport);
}
