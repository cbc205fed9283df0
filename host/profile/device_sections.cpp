// [[spd]], [[usb]], [[disks]] and [platform_record]: the devices the ready-to-boot work and the
// SPD check find through firmware protocols.
#include <algorithm>
#include <set>

#include "profile/byte_values.h"
#include "profile/sections.h"

namespace profile {
namespace {

constexpr size_t kSpdSize = 256;
// Serves both as the position of the checksum byte and as the number of bytes summed, since the
// sum covers offsets 0 to 62.
constexpr size_t kSpdChecksumOffset = 63;
constexpr size_t kMaxPathNodes = 256;
constexpr size_t kDiskSerialSize = 20;

using NodeKind = DevicePathNode::Kind;

// One row describes a node kind: keys[i] is read into values[i] of the node and may be at most
// max[i]. Kinds with two keys end in a null key, so the order of the keys decides where each value
// is stored.
struct NodeForm {
  const char* name;
  NodeKind kind;
  const char* keys[3];
  uint64_t max[3];
};

constexpr NodeForm kNodeForms[] = {
    {"acpi", NodeKind::kAcpi, {"hid", "uid", nullptr}, {UINT32_MAX, UINT32_MAX, 0}},
    {"pci", NodeKind::kPci, {"device", "function", nullptr}, {31, 7, 0}},
    {"usb", NodeKind::kUsb, {"port", "interface", nullptr}, {0xFF, 0xFF, 0}},
    {"sata", NodeKind::kSata, {"port", "multiplier", "lun"}, {0xFFFF, 0xFFFF, 0xFFFF}},
    {"atapi", NodeKind::kAtapi, {"role", "lun", nullptr}, {1, 0xFFFF, 0}},
};

// A raw node is its header (type, subtype, 16-bit length) and its data. A reader of the path
// finds the next node at the length the header gives, and nothing tells it where the path's
// bytes end: a length of 4 or more must be the node's own size, or the next node would be read
// from outside the bytes given. Lengths below 4 are kept: a walk stops at such a node.
void CheckRawNode(TableReader& reader, const Bytes& raw) {
  // FailAt must not return here, since the length below reads bytes 2 and 3.
  if (raw.size() < 4) reader.FailAt("bytes", "a node needs its 4-byte header");
  // The length is little-endian: 0C 00 gives 12, so a node of 6 bytes with that length is refused,
  // while 00 00 passes at any size from 4 up.
  const size_t length = raw[2] | raw[3] << 8;
  if (length >= 4 && length != raw.size()) {
    reader.FailAt("bytes", "the length field says " + std::to_string(length) +
                               " bytes, the node has " + std::to_string(raw.size()));
  }
}

// Builds one node in one of two ways: "raw" takes the bytes as given after a check of their
// length, and the other names are looked up in kNodeForms and filled from numbered values.
DevicePathNode ReadNode(const Source& source, const std::string& path, const toml::node& node) {
  TableReader reader(source, NodeTable(source, path, node), path);
  const std::optional<std::string> name = reader.String("node");
  if (!name) Fail(source, path + ".node", "required", &node);
  DevicePathNode out;
  if (*name == "raw") {
    // Tested before Take, because the pointer Take returns is dereferenced at once.
    if (!reader.Has("bytes")) Fail(source, path + ".bytes", "required", &node);
    out.kind = NodeKind::kRaw;
    out.raw = ParseHex(source, reader.PathOf("bytes"), *reader.Take("bytes"));
    CheckRawNode(reader, out.raw);
    reader.Finish();
    return out;
  }
  const auto form = std::find_if(std::begin(kNodeForms), std::end(kNodeForms),
                                 [&](const NodeForm& f) { return *name == f.name; });
  if (form == std::end(kNodeForms)) {
    reader.FailAt("node",
                  "unknown node \"" + *name + "\": expected acpi, pci, usb, sata, atapi or raw");
  }
  out.kind = form->kind;
  // Stops at the null key of a two-key form, so for "pci" only values[0] (device, up to 31) and
  // values[1] (function, up to 7) are read.
  for (size_t i = 0; i < 3 && form->keys[i] != nullptr; ++i) {
    reader.Read(form->keys[i], out.values[i], form->max[i]);
  }
  // An omitted multiplier is stored as 0xFFFF, whereas the other omitted keys keep the value a new
  // node starts with.
  if (out.kind == NodeKind::kSata && !reader.Has("multiplier")) out.values[1] = 0xFFFF;
  reader.Finish();
  return out;
}

// A given path replaces the whole node list, even with an empty array; without the key the
// existing nodes stay. The "end" flag is independent and can be changed alone.
void ReadPath(TableReader& reader, DevicePath& path) {
  if (const toml::array* nodes = reader.Array("path")) {
    if (nodes->size() > kMaxPathNodes) reader.FailAt("path", "at most 256 nodes");
    path.nodes.clear();
    for (size_t i = 0; i < nodes->size(); ++i) {
      path.nodes.push_back(ReadNode(
          reader.source(), reader.PathOf("path") + "[" + std::to_string(i) + "]", *nodes->get(i)));
    }
  }
  reader.ReadBool("end", path.end);
}

// Adds modulo 256: FF and 02 give 01. count must not exceed the size of bytes.
uint8_t Sum(const Bytes& bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

// Layers the sources of one EEPROM: "data" is the base, then memory_type and the offset keys go on
// top, and the checksum comes last because it depends on all of them. "data" claims nothing, so
// the others may override its bytes, but two of the others may not set the same byte.
SpdEeprom ReadSpd(TableReader& reader) {
  SpdEeprom eeprom;
  reader.Read("address", eeprom.address, 0x7F);
  ByteClaims claims(kSpdSize);
  if (const toml::node* data = reader.Take("data")) {
    const Bytes bytes = ParseHex(reader.source(), reader.PathOf("data"), *data);
    if (bytes.size() > kSpdSize) reader.FailAt("data", "an SPD EEPROM holds 256 bytes");
    // A blob shorter than 256 bytes fills only the start; the remaining bytes keep their initial
    // values.
    std::copy(bytes.begin(), bytes.end(), eeprom.bytes.begin());
  }
  if (auto type = reader.Unsigned("memory_type", 0xFF)) {
    claims.Claim(reader.source(), reader.PathOf("memory_type"), 2, 1, nullptr);
    eeprom.bytes[2] = static_cast<uint8_t>(*type);
  }
  const std::optional<std::string> checksum = reader.String("checksum");
  if (checksum) {
    // The byte is claimed before the byte map is applied, so an offset key for 63 collides with
    // "checksum" instead of being overwritten by it. Its value waits until the map has changed
    // whatever it will.
    claims.Claim(reader.source(), reader.PathOf("checksum"), kSpdChecksumOffset, 1, nullptr);
  }
  if (const toml::table* bytes = reader.Table("bytes")) {
    ApplyByteMap(reader.source(), reader.PathOf("bytes"), *bytes, eeprom.bytes, claims);
  }
  if (checksum) {
    const uint8_t sum = Sum(eeprom.bytes, kSpdChecksumOffset);
    if (*checksum == "right") {
      eeprom.bytes[kSpdChecksumOffset] = sum;
    } else if (*checksum == "wrong") {
      // One more than the true sum can never equal it, even when it wraps: a sum of FF is stored
      // as 00.
      eeprom.bytes[kSpdChecksumOffset] = static_cast<uint8_t>(sum + 1);
    } else {
      reader.FailAt("checksum", "expected \"right\" or \"wrong\"");
    }
  }
  if (auto fail = reader.Unsigned("fail_read_at", 0xFF)) {
    eeprom.fail_read_at = static_cast<uint16_t>(*fail);
  }
  reader.Finish();
  return eeprom;
}

UsbDevice ReadUsb(TableReader& reader, const std::string& path) {
  UsbDevice device;
  // These three have no usable default, so they are checked before anything is read; the error
  // points at the table, as a missing key has no node of its own.
  for (const char* key : {"vendor", "product", "path"}) {
    if (!reader.Has(key)) Fail(reader.source(), path + "." + key, "required", &reader.table());
  }
  reader.Read("vendor", device.vendor, 0xFFFF);
  reader.Read("product", device.product, 0xFFFF);
  reader.ReadBool("descriptor_fails", device.descriptor_fails);
  ReadPath(reader, device.path);
  reader.Finish();
  return device;
}

// No key is required: whatever the table omits keeps the value a new Disk starts with.
Disk ReadDisk(TableReader& reader) {
  Disk disk;
  if (auto kind = reader.String("kind")) {
    if (*kind == "sata") {
      disk.kind = Disk::Kind::kSata;
    } else if (*kind == "atapi") {
      disk.kind = Disk::Kind::kAtapi;
    } else {
      reader.FailAt("kind", "expected \"sata\" or \"atapi\"");
    }
  }
  if (const toml::node* serial = reader.Take("serial")) {
    disk.serial = SlotText(reader.source(), reader.PathOf("serial"), *serial, kDiskSerialSize);
  }
  reader.Read("device_kind", disk.device_kind, UINT32_MAX);
  reader.ReadBool("record", disk.record);
  ReadPath(reader, disk.path);
  reader.Finish();
  return disk;
}

}  // namespace

// The section replaces the inherited EEPROMs rather than adding to them. Addresses must differ
// within it, and an omitted address counts as the default one, so two entries that both omit it
// are a duplicate.
void ApplySpd(const Source& source, const toml::node& node, Profile& profile) {
  profile.spd.clear();
  std::set<uint8_t> seen;
  ForEachTable(source, node, "spd", [&](const toml::table& table, const std::string& path) {
    TableReader reader(source, table, path);
    SpdEeprom eeprom = ReadSpd(reader);
    if (!seen.insert(eeprom.address).second) {
      Fail(source, path + ".address", "duplicate: two EEPROMs at one address", &table);
    }
    profile.spd.push_back(std::move(eeprom));
  });
}

// Replaces the inherited list as a whole. Unlike EEPROM addresses, equal entries are accepted.
void ApplyUsb(const Source& source, const toml::node& node, Profile& profile) {
  profile.usb_devices.clear();
  ForEachTable(source, node, "usb", [&](const toml::table& table, const std::string& path) {
    TableReader reader(source, table, path);
    profile.usb_devices.push_back(ReadUsb(reader, path));
  });
}

void ApplyDisks(const Source& source, const toml::node& node, Profile& profile) {
  profile.disks.clear();
  ForEachTable(source, node, "disks", [&](const toml::table& table, const std::string& path) {
    TableReader reader(source, table, path);
    profile.disks.push_back(ReadDisk(reader));
  });
}

// Changes the existing record in place, so a key left out keeps the value it had, unlike the list
// sections above.
void ApplyPlatformRecord(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "platform_record", node), "platform_record");
  reader.ReadBool("record", profile.platform_record.record);
  reader.Read("byte_14", profile.platform_record.byte_14, 0xFF);
  reader.Finish();
}

}  // namespace profile
