// [smbios]: the firmware core's SMBIOS structures before the driver customises them, written
// structure by structure, or the path of a binary dump that the firmware fake loads.
#include <algorithm>
#include <filesystem>
#include <set>

#include "profile/byte_values.h"
#include "profile/sections.h"

namespace profile {
namespace {

constexpr size_t kHeaderBytes = 4;

// Builds the string set that follows the formatted area: each string with its closing zero, then
// one more zero to end the set. "A" and "BC" give 41 00 42 43 00 00. Order matters, since
// structures refer to strings by number, counting from 1.
Bytes ReadStrings(TableReader& reader) {
  Bytes out;
  if (const toml::array* strings = reader.Array("strings")) {
    for (size_t i = 0; i < strings->size(); ++i) {
      const std::string key = reader.PathOf("strings") + "[" + std::to_string(i) + "]";
      const toml::node& node = *strings->get(i);
      const std::string text = NodeString(reader.source(), key, node);
      // An empty string would add a lone zero right after the previous terminator, which reads as
      // the end of the set and hides the strings after it.
      if (text.empty()) {
        Fail(reader.source(), key, "an empty string cannot be stored (use string number 0)", &node);
      }
      // A zero inside would split the text in two and shift the number of every later string.
      if (text.find('\0') != std::string::npos) {
        Fail(reader.source(), key, "a string must not contain a zero byte", &node);
      }
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
    }
  }
  if (out.empty()) out.push_back(0);  // no strings: the set is the two closing zeros
  out.push_back(0);
  return out;
}

// Lays out one structure as type, length, handle, data and strings, and hands the handle back for
// the duplicate check. The length byte covers the header and data but not the strings: 10 data
// bytes give 14.
Bytes ReadStructure(TableReader& reader, uint16_t& handle) {
  // Has does not mark a key as read, but it guarantees that the two optionals dereferenced below
  // hold values.
  for (const char* key : {"type", "handle"}) {
    if (!reader.Has(key)) Fail(reader.source(), reader.PathOf(key), "required", &reader.table());
  }
  const auto type = reader.Unsigned("type", 0xFF);
  handle = static_cast<uint16_t>(*reader.Unsigned("handle", 0xFFFE));
  Bytes formatted;
  if (const toml::node* data = reader.Take("data")) {
    formatted = ParseHex(reader.source(), reader.PathOf("data"), *data);
  }
  // Leaves room for the header in the one-byte length: 255 - 4 = 251 data bytes at most. Without
  // this the cast below would wrap.
  if (formatted.size() > 0xFF - kHeaderBytes) {
    reader.FailAt("data", "the formatted area holds at most 255 bytes with its header");
  }
  Bytes structure = {static_cast<uint8_t>(*type),
                     static_cast<uint8_t>(kHeaderBytes + formatted.size()),
                     static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8)};
  structure.insert(structure.end(), formatted.begin(), formatted.end());
  const Bytes strings = ReadStrings(reader);
  structure.insert(structure.end(), strings.begin(), strings.end());
  if (structure.size() > 0xFFFF) reader.FailAt("strings", "a structure holds at most 65535 bytes");
  reader.Finish();
  return structure;
}

// Reads the handle back from bytes 2 and 3, low byte first, so 34 12 is 0x1234. The structure must
// hold at least its four header bytes.
uint16_t HandleOf(const Bytes& structure) {
  return static_cast<uint16_t>(structure[2] | (structure[3] << 8));
}

// Merges the document's structures into those already in the profile, matching by handle.
void ApplyStructures(const Source& source, const toml::node& node, Profile& profile) {
  // Holds only the handles of this document. A match in the profile's list is an override and
  // allowed, while a repeat within the document is an error.
  std::set<uint16_t> seen;
  ForEachTable(source, node, "smbios.structures",
               [&](const toml::table& table, const std::string& path) {
                 TableReader reader(source, table, path);
                 uint16_t handle = 0;
                 Bytes structure = ReadStructure(reader, handle);
                 if (!seen.insert(handle).second) {
                   reader.FailAt("handle",
                                 "duplicate: handle " + std::to_string(handle) + " is given twice");
                 }
                 auto& list = profile.smbios_structures;
                 auto same = std::find_if(list.begin(), list.end(),
                                          [&](const Bytes& s) { return HandleOf(s) == handle; });
                 // Replacing in place keeps the inherited order; a new handle goes to the end.
                 if (same != list.end()) {
                   *same = std::move(structure);
                 } else {
                   list.push_back(std::move(structure));
                 }
               });
}

}  // namespace

void ApplySmbios(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "smbios", node), "smbios");
  if (reader.Has("dump") && reader.Has("structures")) {
    reader.FailAt("dump", "give either dump or structures, not both");
  }
  if (auto dump = reader.String("dump")) {
    profile.smbios_dump = reader.InputFile("dump", *dump).string();
    // Dump and structures exclude each other, so naming one drops what a base profile set for the
    // other.
    profile.smbios_structures.clear();
  }
  if (const toml::node* structures = reader.Take("structures")) {
    profile.smbios_dump.clear();
    ApplyStructures(source, *structures, profile);
  }
  reader.Finish();
}

}  // namespace profile
