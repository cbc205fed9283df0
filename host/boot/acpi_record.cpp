// The ACPI customisation as the operating system would see it: "GNVS_PTR" and the NVS area,
// the DSDT, the configuration digest the driver's inputs give and each FACS copy.
#include <zlib.h>

#include <cstring>
#include <string>

#include "boot/record_builder.h"
#include "decode/firmware_id_strings.h"
#include "decode/nvs_fields.h"
#include "firmware/firmware.h"
#include "platform/acpi_tables.h"
#include "platform/efi_guids.h"

namespace sim {
namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::optional<std::vector<uint8_t>> ReadVariable(Firmware& firmware, const std::u16string& name,
                                                 const EFI_GUID& guid) {
  UINTN size = 0;
  uint32_t attrs = 0;
  if (firmware.variables().Get(name, guid, &attrs, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return std::nullopt;
  }
  std::vector<uint8_t> data(size);
  firmware.variables().Get(name, guid, &attrs, &size, data.data());
  return data;
}

// The digest the driver builds from this firmware's state: the identification strings, the
// providers' items and, when the driver asked for it, the platform data.
std::vector<DigestItem> DigestItems(Firmware& firmware) {
  std::vector<DigestItem> items;
  for (const decode::FirmwareIdString& s : decode::kFirmwareIdStrings) {
    items.push_back({s.name, std::vector<uint8_t>(s.text, s.text + std::strlen(s.text))});
  }
  auto text = [](const char* t) { return std::vector<uint8_t>(t, t + std::strlen(t)); };
  items.push_back({"DigestSataPlaceholder", text("DummySATAHDDInfo")});
  items.push_back({"DigestThunderboltPlaceholder", text("DummyThunderboltInfo")});
  auto setup = ReadVariable(firmware, u"Setup", gSetupVariableGuid);
  if (setup && setup->size() <= 415) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, setup->data(), setup->size()));
    items.push_back({"DigestSetupCrc",
                     {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}});
  }
  auto oem = ReadVariable(firmware, u"QVSetupData", gOemVariableGuid);
  if (oem && oem->size() <= 102) items.push_back({"DigestOemSetupData", *oem});
  const bool pk = ReadVariable(firmware, u"PK", gEfiGlobalVariableGuid).has_value();
  items.push_back({"DigestPlatformKeyPresence", {static_cast<uint8_t>(pk ? '1' : '0')}});
  if (firmware.acpi().platform_data_calls() > 0) {
    items.push_back({"platform data", firmware.acpi().platform_data()});
  }
  return items;
}

// The DSDT's bytes up to its Length (the table may sit in a larger buffer).
Bytes TableBytes(const uint8_t* table, size_t size) {
  size_t length = size;
  if (size >= 8) length = std::min<size_t>(size, Le32(table + 4));
  return Bytes(table, table + length);
}

std::optional<DsdtRecord> Dsdt(Firmware& firmware) {
  const AcpiTable* dsdt = firmware.acpi().dsdt();
  if (dsdt == nullptr) return std::nullopt;
  const std::vector<uint8_t>& before = firmware.acpi().dsdt_before();
  DsdtRecord out{reinterpret_cast<uintptr_t>(dsdt->address),
                 TableBytes(before.data(), before.size()), TableBytes(dsdt->address, dsdt->size)};
  out.before.resize(out.after.size());
  return out;
}

std::vector<FacsRecord> Facs(Firmware& firmware) {
  std::vector<FacsRecord> copies;
  for (const FacsCopy& f : firmware.acpi().facs()) {
    copies.push_back({reinterpret_cast<uintptr_t>(f.address), f.signature_before,
                      Le32(f.address + FACS_HARDWARE_SIGNATURE_OFFSET),
                      Bytes(f.address, f.address + 64)});
  }
  return copies;
}

// The driver computes the digest when the hardware-signature trigger's callback runs with the
// ACPI support protocol there: installed before the driver, or at a moment before the callback.
bool DigestComputed(const RecordInputs& in) {
  bool support = false;
  for (const profile::ProtocolInstall& p : in.machine.protocols_before) {
    support |= p.kind == "acpi-support";
  }
  const std::vector<MomentSpan>& moments = in.trace.moments();
  size_t support_from = support ? 0 : moments.size();  // the first moment it is there in
  for (size_t i = 0; i < support_from; ++i) {
    if (moments[i].name == "install acpi-support") support_from = i;
  }
  const void* update = in.module.observed().Address(Observed::kUpdateHardwareSignature);
  for (const TraceRecord& call : in.trace.records()) {
    if (call.kind == TraceRecord::kCallback && call.function == update &&
        call.moment_index >= support_from) {
      return true;
    }
  }
  return false;
}

// The 4096 bytes of the NVS area at the published address, when a live ACPI NVS pool block of
// that size starts there.
std::optional<Bytes> NvsArea(Firmware& firmware, std::optional<uint32_t> address) {
  if (!address) return std::nullopt;
  for (const PoolBlock& b : firmware.OutstandingPool()) {
    if (reinterpret_cast<uintptr_t>(b.address) == *address && b.type == EfiACPIMemoryNVS &&
        b.size >= decode::kNvsAreaSize) {
      auto* p = static_cast<const uint8_t*>(b.address);
      return Bytes(p, p + decode::kNvsAreaSize);
    }
  }
  return std::nullopt;
}

}  // namespace

void RecordAcpi(const RecordInputs& in, BootRecord& r) {
  Firmware& firmware = in.firmware;
  AcpiRecord& acpi = r.acpi;
  if (auto data = ReadVariable(firmware, u"GNVS_PTR", gNvsPointerVariableGuid);
      data && data->size() == 4) {
    acpi.gnvs_ptr = Le32(data->data());
  }
  acpi.nvs_area = NvsArea(firmware, acpi.gnvs_ptr);
  acpi.dsdt = Dsdt(firmware);
  if (DigestComputed(in)) acpi.digest = DigestItems(firmware);
  acpi.facs = Facs(firmware);
  acpi.get_acpi_table_calls = firmware.acpi().get_table_calls();
}

}  // namespace sim
