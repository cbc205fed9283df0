// [[pci]]: one PCI function each, its configuration space from a raw image, named header
// fields and byte overrides.
#include <algorithm>
#include <set>

#include "profile/byte_values.h"
#include "profile/sections.h"

namespace profile {
namespace {

// A configuration register that a profile can set by name instead of by offset.
struct HeaderField {
  const char* key;
  uint16_t offset;
  uint8_t width;  // bytes, little-endian
};

// Offsets follow the standard PCI header. The secondary bus number has its meaning only in a
// bridge (type 1) header.
constexpr HeaderField kHeaderFields[] = {
    {"vendor_id", 0x00, 2},           {"device_id", 0x02, 2},    {"revision", 0x08, 1},
    {"class_code", 0x09, 3},          {"header_type", 0x0E, 1},  {"secondary_bus", 0x19, 1},
    {"subsystem_vendor_id", 0x2C, 2}, {"subsystem_id", 0x2E, 2},
};

void ApplyHeaderFields(TableReader& reader, PciDevice& device, ByteClaims& claims) {
  for (const HeaderField& field : kHeaderFields) {
    const toml::node* node = reader.table().get(field.key);
    // The limit is the largest value the width holds: 3 bytes give (1 << 24) - 1 = 0xFFFFFF.
    const auto value = reader.Unsigned(field.key, (uint64_t{1} << (8 * field.width)) - 1);
    if (!value) continue;
    claims.Claim(reader.source(), reader.PathOf(field.key), field.offset, field.width, node);
    for (uint8_t i = 0; i < field.width; ++i) {
      // Low byte first: class_code 0x0C0330 puts 0x30 at 0x09, 0x03 at 0x0A and 0x0C at 0x0B.
      device.config[field.offset + i] = static_cast<uint8_t>(*value >> (8 * i));
    }
  }
}

// Later steps write over earlier ones: the config image, then the named fields, then the byte map.
PciDevice ReadDevice(TableReader& reader, const std::string& path) {
  PciDevice device;
  const toml::table& table = reader.table();
  for (const char* key : {"bus", "device", "function"}) {
    if (!table.contains(key)) Fail(reader.source(), path + "." + key, "required", &table);
  }
  reader.Read("bus", device.bus, 0xFF);
  reader.Read("device", device.device, 31);
  reader.Read("function", device.function, 7);
  // One of the two must be there, or nothing would set the vendor ID and it would stay 0.
  if (!table.contains("vendor_id") && !table.contains("config")) {
    Fail(reader.source(), path, "a device needs vendor_id or config", &table);
  }
  if (const toml::node* raw = reader.Take("config")) {
    const Bytes bytes = ParseHex(reader.source(), reader.PathOf("config"), *raw);
    if (bytes.size() > device.config.size()) {
      reader.FailAt("config", "configuration space holds 4096 bytes");
    }
    std::copy(bytes.begin(), bytes.end(), device.config.begin());
  }
  // One set of claims serves both the named fields and the byte map. The image is not claimed, so
  // both may overwrite it.
  ByteClaims claims(device.config.size());
  ApplyHeaderFields(reader, device, claims);
  if (const toml::table* bytes = reader.Table("bytes")) {
    ApplyByteMap(reader.source(), reader.PathOf("bytes"), *bytes, device.config, claims);
  }
  reader.Finish();
  return device;
}

bool SameFunction(const PciDevice& a, const PciDevice& b) {
  return a.bus == b.bus && a.device == b.device && a.function == b.function;
}

}  // namespace

void ApplyPci(const Source& source, const toml::node& node, Profile& profile) {
  std::set<uint32_t> seen;
  ForEachTable(source, node, "pci", [&](const toml::table& table, const std::string& path) {
    TableReader reader(source, table, path);
    PciDevice device = ReadDevice(reader, path);
    // Device takes 5 bits and function 3, so the parts cannot overlap: bus 0, device 31, function
    // 3 gives 248 + 3 = 0xFB.
    const uint32_t bdf = (uint32_t{device.bus} << 8) | (device.device << 3) | device.function;
    if (!seen.insert(bdf).second) {
      Fail(source, path, "duplicate: this bus/device/function is given twice", &table);
    }
    auto& list = profile.pci_devices;
    // A function already in the profile is replaced as a whole; its old configuration bytes are
    // not merged into the new device.
    std::erase_if(list, [&](const PciDevice& d) { return SameFunction(d, device); });
    list.push_back(std::move(device));
  });
}

}  // namespace profile
