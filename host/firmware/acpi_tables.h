// The firmware's ACPI tables as the ACPI support protocol lists them: FADTs of both layouts, one
// or two FACS copies and the DSDT, all in memory below 4 GiB and changed in place by whoever
// holds their addresses. Every table is followed by a guard zone that the address sanitizer
// reports when touched, so a read or write past what a table holds never goes unnoticed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/low_arena.h"
#include "platform/acpi_tables.h"
#include "profile/profile.h"

namespace sim {

struct AcpiTable {
  std::string name;  // "fadt1", "facs2", "dsdt", ... ; "gap" for an index that fails
  uint8_t* address = nullptr;
  size_t size = 0;
  uint32_t version = 0;
};

struct FacsCopy {
  uint8_t* address;
  uint32_t signature_before;
};

class AcpiTables {
 public:
  // Throws std::invalid_argument for a table list that names a table the profile lacks.
  AcpiTables(const profile::Acpi& acpi, LowArena& arena);
  ~AcpiTables();
  AcpiTables(const AcpiTables&) = delete;
  AcpiTables& operator=(const AcpiTables&) = delete;

  EFI_ACPI_SUPPORT_PROTOCOL* support_protocol() { return &support_.protocol; }
  // The platform data protocol: its second operation delivers the profile's 109 bytes.
  PLATFORM_DATA_PROTOCOL* platform_data_protocol() { return &platform_data_protocol_; }
  const std::vector<uint8_t>& platform_data() const { return platform_data_; }
  uint32_t platform_data_calls() const { return platform_data_calls_; }

  const std::vector<AcpiTable>& listed() const { return listed_; }
  const AcpiTable* dsdt() const { return dsdt_.address ? &dsdt_ : nullptr; }
  const std::vector<uint8_t>& dsdt_before() const { return dsdt_before_; }
  const std::vector<FacsCopy>& facs() const { return facs_; }
  uint32_t get_table_calls() const { return get_table_calls_; }

 private:
  struct Support {
    EFI_ACPI_SUPPORT_PROTOCOL protocol;
    AcpiTables* owner;
  };
  static EFI_STATUS EFIAPI GetAcpiTable(EFI_ACPI_SUPPORT_PROTOCOL* This, INTN Index, VOID** Table,
                                        EFI_ACPI_TABLE_VERSION* Version, UINTN* Handle);
  static EFI_STATUS EFIAPI SetAcpiTable(EFI_ACPI_SUPPORT_PROTOCOL* This, VOID* Table,
                                        BOOLEAN Checksum, EFI_ACPI_TABLE_VERSION Version,
                                        UINTN* Handle);
  static EFI_STATUS EFIAPI PublishTables(EFI_ACPI_SUPPORT_PROTOCOL* This,
                                         EFI_ACPI_TABLE_VERSION Version);
  static EFI_STATUS EFIAPI PlatformDataFirst(VOID* Buffer);
  static EFI_STATUS EFIAPI GetPlatformData(VOID* Buffer);

  uint8_t* Place(const std::vector<uint8_t>& bytes);

  LowArena& arena_;
  Support support_{};
  std::vector<std::pair<uint8_t*, size_t>> guards_;
  std::vector<AcpiTable> listed_;
  AcpiTable dsdt_;
  std::vector<uint8_t> dsdt_before_;
  std::vector<FacsCopy> facs_;
  uint32_t get_table_calls_ = 0;
  PLATFORM_DATA_PROTOCOL platform_data_protocol_{};
  std::vector<uint8_t> platform_data_;
  uint32_t platform_data_calls_ = 0;
};

}  // namespace sim
