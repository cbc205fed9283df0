// [[variables]], [[hobs]] and [protocols]: what the simulated firmware holds before the driver
// starts.
#include <algorithm>
#include <cstring>

#include "platform/efi_guids.h"
#include "profile/byte_values.h"
#include "profile/nvar_store.h"
#include "profile/sections.h"

namespace profile {

// Names accepted in the [protocols] lists for marker protocols, besides a written GUID. The
// function lies outside the unnamed namespace, so other sources can link to it. The table is built
// on the first call and returned by reference.
const std::vector<GuidAlias>& MarkerGuidAliases() {
  static const std::vector<GuidAlias> aliases = {
      {"hardware-signature", &gHardwareSignatureTriggerGuid}};
  return aliases;
}

namespace {

// The UEFI attribute bit that ReadVariable insists on for each stored variable.
constexpr uint32_t kBootServiceAccess = 0x2;
// 65536 bytes, inclusive. It bounds the `size` key and, once more, the finished data, which may be
// longer when no size is given.
constexpr uint64_t kMaxVariableSize = 0x10000;

// Short names for the `guid` of a variable. ReadVariable and the `absent` branch of ApplyVariables
// both use this table, so a variable can be removed under the same alias it was added with.
const std::vector<GuidAlias>& VariableGuidAliases() {
  static const std::vector<GuidAlias> aliases = {
      {"global", &gEfiGlobalVariableGuid},
      {"setup", &gSetupVariableGuid},
      {"oem", &gOemVariableGuid},
      {"network-stack", &gNetworkStackVarGuid},
      {"setup-engine", &gSetupEngineStateGuid},
      {"std-defaults", &gStdDefaultsGuid},
      {"qvc", &gQvcSupportGuid},
      {"opt-var", &gOptVarGuid},
      {"sys-cfg", &gSysCfgGuid},
  };
  return aliases;
}

const std::vector<GuidAlias>& HobGuidAliases() {
  static const std::vector<GuidAlias> aliases = {{"cmos-error", &gCmosErrorHobGuid}};
  return aliases;
}

// Protocol kinds selected by name alone. The error text in ReadProtocol spells out the same names,
// so a change here needs one there.
constexpr const char* kProtocolKinds[] = {"smbios",     "boot-script-save", "s3-save-state",
                                          "acpi-ready", "acpi-support",     "platform-data",
                                          "smbus",      "platform-record",  "legacy-region"};

// One record of an NVAR store: a name with data (hex) or text (ASCII, its terminator added),
// padded to `size` and changed by a byte map, an optional size field that differs from the
// record's size, or the record's raw bytes.
NvarRecord ReadNvarRecord(const Source& source, const std::string& path, const toml::node& node) {
  TableReader reader(source, NodeTable(source, path, node), path);
  NvarRecord record;
  // A raw record ends here: no other key is read, so whatever else the table holds is left to
  // Finish().
  if (const toml::node* raw = reader.Take("raw")) {
    record.raw = ParseHex(source, reader.PathOf("raw"), *raw);
    reader.Finish();
    return record;
  }
  if (!reader.Has("name")) Fail(source, path + ".name", "required", &node);
  record.name = SlotText(source, reader.PathOf("name"), *reader.Take("name"), 255);
  if (const toml::node* hex = reader.Take("data")) {
    record.data = ParseHex(source, reader.PathOf("data"), *hex);
  }
  // Text is appended to the hex data rather than replacing it: data 01 02 with text "AB" gives 01
  // 02 41 42 00.
  if (const toml::node* text = reader.Take("text")) {
    const std::string value = SlotText(source, reader.PathOf("text"), *text, 0x1000);
    record.data.insert(record.data.end(), value.begin(), value.end());
    record.data.push_back(0);
  }
  // Padding comes before the byte map, so overrides can reach the padded part: 3 data bytes with
  // size 8 leave offsets 0 to 7 open. Data longer than the size is refused, not cut.
  if (auto size = reader.Unsigned("size", 0xFFF0)) {
    if (record.data.size() > *size) reader.FailAt("size", "the data does not fit the size");
    record.data.resize(*size, 0);
  }
  if (const toml::table* bytes = reader.Table("bytes")) {
    ByteClaims claims(record.data.size());
    ApplyByteMap(source, reader.PathOf("bytes"), *bytes, record.data, claims);
  }
  // Changes only the size field in the record's header, not the bytes stored. A 5-letter name with
  // 4 data bytes makes a record of 11 + 5 + 1 + 4 = 21 bytes; with record_size 40 the header says
  // 40 and the record still takes 21.
  if (auto size = reader.Unsigned("record_size", 0xFFFF)) {
    record.size = static_cast<uint16_t>(*size);
  }
  reader.Finish();
  return record;
}

// Builds the contents in a fixed order: nvar records or hex data first, then padding to `size`,
// then the byte map, then the limits on the result.
Bytes VariableData(TableReader& reader) {
  const toml::table& table = reader.table();
  // Looks into the table directly, which takes no key from the reader. `bytes` alone is not
  // enough, because overrides give the variable no length.
  if (!table.contains("data") && !table.contains("size") && !table.contains("nvar")) {
    Fail(reader.source(), reader.PathOf("data"), "a variable needs data, size or nvar", &table);
  }
  Bytes data;
  if (const toml::array* nvar = reader.Array("nvar")) {
    if (table.contains("data")) reader.FailAt("nvar", "give either data or nvar records");
    std::vector<NvarRecord> records;
    for (size_t i = 0; i < nvar->size(); ++i) {
      records.push_back(ReadNvarRecord(
          reader.source(), reader.PathOf("nvar") + "[" + std::to_string(i) + "]", *nvar->get(i)));
    }
    data = BuildNvarStore(records);
  }
  if (const toml::node* hex = reader.Take("data")) {
    data = ParseHex(reader.source(), reader.PathOf("data"), *hex);
  }
  // With neither data nor nvar the vector is still empty here, so size = 16 yields 16 zero bytes
  // for the byte map to change.
  if (auto size = reader.Unsigned("size", kMaxVariableSize)) {
    if (data.size() > *size) {
      reader.FailAt("size", "data of " + std::to_string(data.size()) +
                                " bytes does not fit the size " + std::to_string(*size));
    }
    data.resize(*size, 0);
  }
  if (const toml::table* bytes = reader.Table("bytes")) {
    // The claims are sized after the padding, so that offsets are measured against the final
    // length.
    ByteClaims claims(data.size());
    ApplyByteMap(reader.source(), reader.PathOf("bytes"), *bytes, data, claims);
  }
  // Reached with size = 0 or empty hex data. In UEFI, setting a variable with no data deletes it,
  // so there would be nothing to store.
  if (data.empty()) reader.FailAt("data", "a stored variable cannot be empty");
  if (data.size() > kMaxVariableSize) reader.FailAt("data", "a variable holds at most 64 KiB");
  return data;
}

Variable ReadVariable(TableReader& reader) {
  Variable variable;
  // Both keys are checked first because the results of Take are dereferenced below.
  for (const char* key : {"name", "guid"}) {
    if (!reader.Has(key)) Fail(reader.source(), reader.PathOf(key), "required", &reader.table());
  }
  variable.name = ParseUcs2Name(reader.source(), reader.PathOf("name"), *reader.Take("name"));
  variable.guid = ParseGuid(reader.source(), reader.PathOf("guid"), *reader.Take("guid"),
                            VariableGuidAliases());
  // The default for a table without attributes: non-volatile, boot service and runtime access (1 +
  // 2 + 4).
  variable.attributes = 0x7;
  reader.Read("attributes", variable.attributes, UINT32_MAX);
  // Tests the one bit, not the whole value: 0x3 passes, 0x5 is refused.
  if ((variable.attributes & kBootServiceAccess) == 0) {
    reader.FailAt("attributes", "attributes must include BOOTSERVICE_ACCESS (0x2)");
  }
  variable.data = VariableData(reader);
  reader.Finish();
  return variable;
}

// Identity is the exact name, case included, plus all 16 GUID bytes. Attributes and data play no
// part.
bool SameVariable(const Variable& a, const Variable& b) {
  return a.name == b.name && std::memcmp(&a.guid, &b.guid, sizeof a.guid) == 0;
}

// Tries the fixed kinds, then the marker aliases, then GUID text. Fixed kinds carry a zero GUID;
// the other two become kind "marker" with the GUID to install.
ProtocolInstall ReadProtocol(const Source& source, const std::string& key, const toml::node& node) {
  const std::string text = NodeString(source, key, node);
  for (const char* kind : kProtocolKinds) {
    if (text == kind) return ProtocolInstall{kind, {}};
  }
  EFI_GUID guid{};
  for (const GuidAlias& alias : MarkerGuidAliases()) {
    if (text == alias.name) return ProtocolInstall{"marker", *alias.guid};
  }
  if (ParseGuidText(text, guid)) return ProtocolInstall{"marker", guid};
  Fail(source, key,
       "unknown protocol \"" + text +
           "\": expected smbios, boot-script-save, s3-save-state, acpi-ready, acpi-support, "
           "platform-data, smbus, platform-record, hardware-signature or a GUID",
       &node);
}

// Keeps the order and any repeats, since the protocols are installed in list order.
std::vector<ProtocolInstall> ReadProtocolList(const Source& source, const std::string& key,
                                              const toml::array& array) {
  std::vector<ProtocolInstall> list;
  for (size_t i = 0; i < array.size(); ++i) {
    list.push_back(ReadProtocol(source, key + "[" + std::to_string(i) + "]", *array.get(i)));
  }
  return list;
}

}  // namespace

void ApplyVariables(const Source& source, const toml::node& node, Profile& profile) {
  // The variables of this call only. A repeat among them is an error, while a match already in the
  // profile, for instance from an included file, is replaced.
  std::vector<Variable> added;
  ForEachTable(source, node, "variables", [&](const toml::table& table, const std::string& path) {
    TableReader reader(source, table, path);
    // `absent = true` takes an included variable away: only its name and GUID are given.
    if (auto absent = reader.Bool("absent")) {
      if (!*absent) reader.FailAt("absent", "only absent = true is meaningful");
      for (const char* key : {"name", "guid"}) {
        if (!reader.Has(key)) Fail(source, reader.PathOf(key), "required", &table);
      }
      Variable gone;
      gone.name = ParseUcs2Name(source, reader.PathOf("name"), *reader.Take("name"));
      gone.guid =
          ParseGuid(source, reader.PathOf("guid"), *reader.Take("guid"), VariableGuidAliases());
      reader.Finish();
      // Removing a variable that the profile does not hold is no error; the list just stays as it
      // is.
      std::erase_if(profile.variables, [&](const Variable& v) { return SameVariable(v, gone); });
      return;
    }
    Variable variable = ReadVariable(reader);
    variable.origin = {source.name, path, table.source().begin.line};
    for (const Variable& other : added) {
      if (SameVariable(other, variable)) {
        Fail(source, path + ".name", "duplicate: this name and GUID are given twice", &table);
      }
    }
    // The copy must be made before the move into the profile below, which empties `variable`.
    added.push_back(variable);
    auto& list = profile.variables;
    // An override replaces the old variable whole, attributes included, and moves to the end of
    // the list.
    std::erase_if(list, [&](const Variable& v) { return SameVariable(v, variable); });
    list.push_back(std::move(variable));
  });
}

constexpr size_t kMaxRawHobBytes = 0x10000;

// HOBs are only appended. Two tables with the same GUID give two HOBs, unlike variables, where the
// later one replaces the earlier.
void ApplyHobs(const Source& source, const toml::node& node, Profile& profile) {
  ForEachTable(source, node, "hobs", [&](const toml::table& table, const std::string& path) {
    TableReader reader(source, table, path);
    Hob hob;
    if (const toml::node* raw = reader.Take("raw")) {
      if (reader.Has("guid") || reader.Has("data")) {
        Fail(source, path + ".raw", "raw excludes guid and data", &table);
      }
      hob.raw = true;
      hob.data = ParseHex(source, reader.PathOf("raw"), *raw);
      if (hob.data.empty()) reader.FailAt("raw", "raw bytes cannot be empty");
      if (hob.data.size() > kMaxRawHobBytes) reader.FailAt("raw", "raw bytes are at most 64 KiB");
      reader.Finish();
      profile.hobs.push_back(std::move(hob));
      return;
    }
    if (!reader.Has("guid")) Fail(source, path + ".guid", "required (or raw)", &table);
    // The type keeps its default of 4, the GUID extension; another type can be written only
    // through `raw`.
    hob.name = ParseGuid(source, reader.PathOf("guid"), *reader.Take("guid"), HobGuidAliases());
    if (const toml::node* data = reader.Take("data")) {
      hob.data = ParseHex(source, reader.PathOf("data"), *data);
      // 65504 data bytes plus the 8-byte header and 16-byte GUID make 65528, a multiple of 8 that
      // still fits the 16-bit HOB length.
      if (hob.data.size() > 0xFFE0) reader.FailAt("data", "a HOB holds at most 65504 bytes");
    }
    reader.Finish();
    profile.hobs.push_back(std::move(hob));
  });
}

void ApplyHobList(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "hob_list", node), "hob_list");
  reader.ReadBool("end", profile.hob_list_end);
  reader.Finish();
}

// A list that is given replaces the profile's list entirely, so an empty array clears it; a list
// left out keeps what was there.
void ApplyProtocols(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "protocols", node), "protocols");
  if (const toml::array* before = reader.Array("before")) {
    profile.protocols_before = ReadProtocolList(source, "protocols.before", *before);
  }
  if (const toml::array* after = reader.Array("after")) {
    profile.protocols_after = ReadProtocolList(source, "protocols.after", *after);
  }
  reader.Finish();
}

}  // namespace profile
