/*
 * Builds the report's ACPI section as JSON from the firmware's state. AcpiSection gathers the
 * published NVS pointer, the NVS area behind it, the DSDT compared with its earlier copy, a
 * rebuilt digest with its CRC-32, and the FACS signatures. The area, the current DSDT and the FACS
 * copies are read through their live addresses, so the firmware must still hold them when the
 * section is built. A missing pointer, area or DSDT is reported as null.
 */
#include "boot/acpi_report.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "acpi/platform_nvs_area.h"
#include "boot/json_object.h"
#include "boot/report_builder.h"
#include "core/firmware_id_strings.h"
#include "core/platform/efi_guids.h"
#include "firmware/firmware.h"

namespace sim {
namespace {

using nlohmann::json;

// A named byte range of the NVS area. offset + width must stay within PLATFORM_NVS_AREA_SIZE,
// because NvsFieldsSection indexes the area with these values directly.
struct NvsField {
  const char* name;
  uint32_t offset;
  uint32_t width;
};

// The area's fields by name, for the report of its non-zero bytes.
constexpr NvsField kNvsFields[] = {
    {"setup_option_89", NVS_SETUP_OPTION_89, 1},
    {"setup_option_40", NVS_SETUP_OPTION_40, 1},
    {"reserved_zero", NVS_RESERVED_ZERO, 1},
    {"wlan_vendor_id", NVS_WLAN_VENDOR_ID, 2},
    {"wlan_device_id", NVS_WLAN_DEVICE_ID, 2},
    {"wlan_subsystem_vendor_id", NVS_WLAN_SUBSYSTEM_VENDOR_ID, 2},
    {"wlan_subsystem_id", NVS_WLAN_SUBSYSTEM_ID, 2},
    {"bluetooth_vendor_id", NVS_BLUETOOTH_VENDOR_ID, 2},
    {"bluetooth_product_id", NVS_BLUETOOTH_PRODUCT_ID, 2},
    {"aux_usb_vendor_id", NVS_AUX_USB_VENDOR_ID, 2},
    {"aux_usb_product_id", NVS_AUX_USB_PRODUCT_ID, 2},
    {"wimax_vendor_id", NVS_WIMAX_VENDOR_ID, 2},
    {"wimax_product_id", NVS_WIMAX_PRODUCT_ID, 2},
    {"memory_above_4g", NVS_MEMORY_ABOVE_4G, 1},
    {"platform_ready", NVS_PLATFORM_READY, 1},
    {"product_bcd_0", NVS_PRODUCT_BCD_0, 1},
    {"product_bcd_1", NVS_PRODUCT_BCD_1, 1},
    {"product_bcd_2", NVS_PRODUCT_BCD_2, 1},
    {"product_bcd_3", NVS_PRODUCT_BCD_3, 1},
    {"cmos_72_copy", NVS_CMOS_72_COPY, 1},
    {"filler", NVS_FILLER, NVS_FILLER_LENGTH},
    {"filler_end", NVS_FILLER_END, 1},
    {"board_subsystem_byte", NVS_BOARD_SUBSYSTEM_BYTE, 1},
    {"platform_record_byte", NVS_PLATFORM_RECORD_BYTE, 4},
};

// Reads a little-endian value at any alignment: bytes 78 56 34 12 give 0x12345678. The top byte is
// cast before its shift, as shifting it as an int could reach the sign bit.
uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::optional<std::vector<uint8_t>> ReadVariable(Firmware& firmware, const std::u16string& name,
                                                 const EFI_GUID& guid) {
  UINTN size = 0;
  uint32_t attrs = 0;
  // The first call passes no buffer and size 0, so an existing variable answers
  // EFI_BUFFER_TOO_SMALL and leaves its length in size for the second call. Any other status
  // counts as no variable.
  if (firmware.variables().Get(name, guid, &attrs, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return std::nullopt;
  }
  std::vector<uint8_t> data(size);
  firmware.variables().Get(name, guid, &attrs, &size, data.data());
  return data;
}

// Non-zero bytes of the area, grouped by the field they belong to; bytes of no field by offset.
json NvsFieldsSection(const std::vector<uint8_t>& area) {
  // Starts as an explicit array, so an area of zeros is reported as an empty list and not as null.
  json fields = json::array();
  std::vector<bool> named(area.size(), false);
  for (const NvsField& f : kNvsFields) {
    bool nonzero = false;
    for (uint32_t i = 0; i < f.width; ++i) {
      // Marked even when the byte is zero: the mark means that a field covers the byte, and the
      // later loop looks only at bytes without it.
      named[f.offset + i] = true;
      nonzero |= area[f.offset + i] != 0;
    }
    // One non-zero byte is enough to report the whole field, so a two-byte ID of 00 80 appears
    // with both bytes.
    if (nonzero) {
      fields.push_back(JsonObject()
                           .Add("bytes", Hex(area.data() + f.offset, f.width))
                           .Add("field", f.name)
                           .Add("offset", HexByte(f.offset, 3))
                           .Take());
    }
  }
  // These entries follow all the named ones, so the list as a whole is not sorted by offset.
  for (size_t i = 0; i < area.size(); ++i) {
    if (!named[i] && area[i] != 0) {
      fields.push_back(JsonObject()
                           .Add("bytes", Hex(&area[i], 1))
                           .Add("field", "unnamed")
                           .Add("offset", HexByte(i, 3))
                           .Take());
    }
  }
  return fields;
}

// The declaration of EXBU in the DSDT body, as an OperationRegion: 5B 80, an optional '\', the
// name. Returns its offset in the table, or -1.
long FindDeclaration(const std::vector<uint8_t>& dsdt) {
  // Starts after the 36-byte ACPI table header. The bound leaves room for the two opcode bytes and
  // a four-byte name; a root prefix moves the name one byte on, which is why its end is checked
  // again below.
  for (size_t i = 36; i + 6 <= dsdt.size(); ++i) {
    if (dsdt[i] != 0x5B || dsdt[i + 1] != 0x80) continue;
    size_t name = i + 2 + (dsdt[i + 2] == 0x5C ? 1 : 0);
    if (name + 4 <= dsdt.size() && std::memcmp(&dsdt[name], "EXBU", 4) == 0) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// The sum wraps at 8 bits. An ACPI table is valid when all its bytes, the checksum included, add
// up to 0 modulo 256.
bool ByteSumZero(const std::vector<uint8_t>& table) {
  uint8_t sum = 0;
  for (uint8_t b : table) sum = static_cast<uint8_t>(sum + b);
  return sum == 0;
}

json DsdtSection(Firmware& firmware) {
  const std::vector<uint8_t>& before = firmware.acpi().dsdt_before();
  const std::vector<uint8_t> after = CurrentDsdt(firmware);
  // The checksum is at offset 9, so ten bytes are the least that can be reported. This also covers
  // a firmware with no DSDT, for which CurrentDsdt returns nothing, before the table's address is
  // used below.
  if (after.size() < 10) return nullptr;
  json changed = json::array();
  for (size_t i = 0; i < after.size(); ++i) {
    // Compares by position, so the earlier copy must be at least as long as the current table.
    if (after[i] != before[i]) {
      changed.push_back(JsonObject()
                            .Add("after", HexByte(after[i]))
                            .Add("before", HexByte(before[i]))
                            .Add("offset", HexByte(i, 4))
                            .Take());
    }
  }
  json dsdt = {
      {"address", HexByte(reinterpret_cast<uintptr_t>(firmware.acpi().dsdt()->address), 8)},
      {"length", after.size()},
      {"checksum_before", HexByte(before[9])},
      {"checksum_after", HexByte(after[9])},
      {"sums_to_zero", ByteSumZero(after)},
      {"bytes_changed", changed}};
  long at = FindDeclaration(after);
  if (at >= 0) {
    size_t name = at + 2 + (after[at + 2] == 0x5C ? 1 : 0);
    // After the space byte come the offset's prefix byte and four bytes, then the length's prefix
    // byte and two bytes. With a root prefix and the declaration at 0x100, the name is at 0x103,
    // data is 0x107, the offset value starts at 0x109 and the length value at 0x10E.
    size_t data = name + 4;  // the region space byte
    json region = {{"offset", HexByte(at, 4)}, {"root_prefix", after[at + 2] == 0x5C}};
    if (data + 9 <= after.size()) {
      // The two prefix bytes are shown because the values below are read as a 32-bit offset and a
      // 16-bit length whatever the prefixes say.
      region["encoding"] = HexByte(after[data + 1]) + "/" + HexByte(after[data + 6]);
      // The earlier values are read at the positions found in the current table, which holds as
      // long as the declaration has not moved.
      region["region_offset_before"] = HexByte(Le32(&before[data + 2]), 8);
      region["region_offset_after"] = HexByte(Le32(&after[data + 2]), 8);
      region["region_length_before"] = HexByte(before[data + 7] | before[data + 8] << 8, 4);
      region["region_length_after"] = HexByte(after[data + 7] | after[data + 8] << 8, 4);
    }
    dsdt["region"] = region;
  } else {
    dsdt["region"] = nullptr;
  }
  return dsdt;
}

// One piece of the digest. The order of the items in the list is the order of their bytes in the
// digest.
struct DigestItem {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The digest the driver builds from this firmware's state: the identification strings, the
// providers' items and, when the driver asked for it, the platform data.
std::vector<DigestItem> DigestItems(Firmware& firmware) {
  std::vector<DigestItem> items;
  for (auto [name, text] : {std::pair{"FirmwareFamilyString", FirmwareFamilyString},
                            std::pair{"FirmwarePlatformString", FirmwarePlatformString},
                            std::pair{"FirmwareVersionString", FirmwareVersionString}}) {
    items.push_back({name, std::vector<uint8_t>(text, text + std::strlen(text))});
  }
  auto text = [](const char* t) { return std::vector<uint8_t>(t, t + std::strlen(t)); };
  items.push_back({"DigestSataPlaceholder", text("DummySATAHDDInfo")});
  items.push_back({"DigestThunderboltPlaceholder", text("DummyThunderboltInfo")});
  auto setup = ReadVariable(firmware, u"Setup", gSetupVariableGuid);
  // A longer variable contributes no item at all, so the items after it move forward in the
  // digest. The same holds for the 102-byte limit below.
  if (setup && setup->size() <= 415) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, setup->data(), setup->size()));
    // Stored low byte first: a CRC of 0x12345678 becomes 78 56 34 12.
    items.push_back({"DigestSetupCrc",
                     {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}});
  }
  auto oem = ReadVariable(firmware, u"QVSetupData", gOemVariableGuid);
  if (oem && oem->size() <= 102) items.push_back({"DigestOemSetupData", *oem});
  const bool pk = ReadVariable(firmware, u"PK", gEfiGlobalVariableGuid).has_value();
  // The item is the ASCII digit, 0x31 or 0x30, and not a binary 1 or 0; the key's contents play no
  // part.
  items.push_back({"DigestPlatformKeyPresence", {static_cast<uint8_t>(pk ? '1' : '0')}});
  if (firmware.acpi().platform_data_calls() > 0) {
    items.push_back({"platform data", firmware.acpi().platform_data()});
  }
  return items;
}

json DigestSection(Firmware& firmware) {
  std::vector<uint8_t> digest(1024, 0);
  json items = json::array();
  size_t position = 0;
  for (const DigestItem& item : DigestItems(firmware)) {
    // Items are packed with no gap or terminator, and together they must fit the 1024 bytes. A
    // 4-byte item placed at 100 is reported as first 100 and last 103, and the next one starts at
    // 104.
    std::memcpy(&digest[position], item.bytes.data(), item.bytes.size());
    items.push_back(JsonObject()
                        .Add("bytes", Hex(item.bytes.data(), item.bytes.size()))
                        .Add("first", position)
                        .Add("item", item.name)
                        .Add("last", position + item.bytes.size() - 1)
                        .Take());
    position += item.bytes.size();
  }
  // The CRC covers the whole zero-filled buffer and not just the bytes used, so changing the
  // buffer's size changes the result. The reported length counts only the items.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, digest.data(), digest.size()));
  return JsonObject()
      .Add("crc32", HexByte(crc, 8))
      .Add("items", std::move(items))
      .Add("length", position)
      .Take();
}

json FacsSection(Firmware& firmware) {
  json copies = json::array();
  for (const FacsCopy& f : firmware.acpi().facs()) {
    const uint32_t now = Le32(f.address + FACS_HARDWARE_SIGNATURE_OFFSET);
    // The difference is taken modulo 2^32, so it stays right when the signature wraps: from
    // FFFFFFF0 to 00000010, the amount added is 00000020.
    copies.push_back({{"address", HexByte(reinterpret_cast<uintptr_t>(f.address), 8)},
                      {"hardware_signature_before", HexByte(f.signature_before, 8)},
                      {"hardware_signature_after", HexByte(now, 8)},
                      {"added", HexByte(static_cast<uint32_t>(now - f.signature_before), 8)}});
  }
  return copies;
}

}  // namespace

std::optional<uint32_t> PublishedNvsAddress(Firmware& firmware) {
  auto data = ReadVariable(firmware, u"GNVS_PTR", gNvsPointerVariableGuid);
  // The variable must hold exactly four bytes; any other size counts as nothing published.
  if (!data || data->size() != 4) return std::nullopt;
  return Le32(data->data());
}

std::optional<std::vector<uint8_t>> NvsAreaBytes(Firmware& firmware) {
  auto address = PublishedNvsAddress(firmware);
  if (!address) return std::nullopt;
  for (const PoolBlock& b : firmware.OutstandingPool()) {
    // The published address is only compared with the blocks still allocated and never followed by
    // itself, so a stale or wrong pointer gives no area instead of a bad read. It must be the
    // block's very start.
    if (reinterpret_cast<uintptr_t>(b.address) == *address && b.type == EfiACPIMemoryNVS &&
        b.size >= PLATFORM_NVS_AREA_SIZE) {
      auto* p = static_cast<const uint8_t*>(b.address);
      return std::vector<uint8_t>(p, p + PLATFORM_NVS_AREA_SIZE);
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> CurrentDsdt(Firmware& firmware) {
  const AcpiTable* dsdt = firmware.acpi().dsdt();
  if (dsdt == nullptr) return {};
  // Copies the table's full recorded size; the Length field in its header is not consulted.
  return std::vector<uint8_t>(dsdt->address, dsdt->address + dsdt->size);
}

json AcpiSection(const ReportInputs& in) {
  Firmware& firmware = in.firmware;
  json acpi;
  auto published = PublishedNvsAddress(firmware);
  acpi["gnvs_ptr"] = published ? json(HexByte(*published, 8)) : json(nullptr);
  auto area = NvsAreaBytes(firmware);
  // NvsAreaBytes finds an area only when an address is published, so published can be dereferenced
  // here.
  acpi["nvs_area"] = area ? json{{"address", HexByte(*published, 8)},
                                 {"size", area->size()},
                                 {"fields", NvsFieldsSection(*area)}}
                          : json(nullptr);
  acpi["dsdt"] = DsdtSection(firmware);
  acpi["digest"] = DigestSection(firmware);
  acpi["facs"] = FacsSection(firmware);
  acpi["get_acpi_table_calls"] = firmware.acpi().get_table_calls();
  return acpi;
}

}  // namespace sim
