// [acpi] and [[acpi.fadt]]: the firmware's ACPI tables, the DSDT they carry and the platform
// data block.
#include <map>

#include "platform/acpi_tables.h"
#include "profile/acpi_source.h"
#include "profile/acpi_table_name.h"
#include "profile/byte_values.h"
#include "profile/sections.h"
#include "support/read_file.h"

namespace profile {
namespace {

// ASL put in front of the built-in declaration: the four bytes "EXBU" where the locator must not
// stop.
const std::map<std::string, std::string>& DecoyAsl() {
  static const std::map<std::string, std::string> decoys = {
      {"string", "Name (DSTR, \"EXBU\")"},
      {"field",
       "Method (DFLM, 0, Serialized)\n    {\n        Field (EXBU, AnyAcc, NoLock, Preserve) "
       "{ DFLD, 8 }\n        Return (DFLD)\n    }"},
      {"root-name",
       "Method (DRTN, 0, NotSerialized)\n    {\n        If (CondRefOf (\\EXBU)) { Return (One) "
       "}\n        Return (Zero)\n    }"},
  };
  return decoys;
}

constexpr const char* kDecoyMarker = "    // decoys\n";
constexpr const char* kDeclaration = "OperationRegion (EXBU,";

// Edits the built-in source as text. Both search texts must occur in that source: a failed find
// gives npos, on which replace throws std::out_of_range, and ResolveDsdt catches only
// std::runtime_error.
std::string BuiltInAsl(const Acpi& acpi) {
  std::string asl = BuiltInDsdtSource();
  std::string decoys;
  // ApplyAcpi stores only kinds that are keys of this map, so at() finds each of them. A kind
  // listed twice would be declared twice.
  for (const std::string& d : acpi.decoys) decoys += "    " + DecoyAsl().at(d) + "\n";
  // With no decoys the marker line is replaced by nothing. The decoys go in before the declaration
  // is searched for, which works because none of them contains the text "OperationRegion (EXBU,".
  asl.replace(asl.find(kDecoyMarker), std::string(kDecoyMarker).size(), decoys);
  if (acpi.root_prefix) {
    asl.replace(asl.find(kDeclaration), std::string(kDeclaration).size(),
                "OperationRegion (\\EXBU,");
  }
  return asl;
}

// The DSDT's file, AML or ASL source. Real DSDTs are tens to hundreds of KiB; the firmware
// places the table in its below-4-GiB arena, 32 MiB in all, beside every other ACPI table.
constexpr size_t kMaxDsdtFileBytes = 4 << 20;
// Real firmware has one or two FADTs. This many of the largest (4 KiB) and the largest DSDT fit
// that arena with room to spare, so a profile never runs it out.
constexpr size_t kMaxFadts = 64;

// The DSDT the keys describe. A table whose Length runs past the bytes it comes with is refused:
// the firmware installs Length bytes, so such a table cannot be held.
void ResolveDsdt(TableReader& reader, Acpi& acpi) {
  // Works on the merged settings and not only on the keys just read: decoys or a root prefix
  // already in the profile make a switch to a DSDT file fail, unless the same section clears them.
  const bool built_in = acpi.dsdt_source == "built-in";
  if (!built_in && (!acpi.decoys.empty() || acpi.root_prefix)) {
    reader.FailAt("decoys", "decoys and root_prefix change the built-in DSDT only");
  }
  try {
    if (built_in) {
      // An unchanged built-in table uses the AML made at build time, so iasl runs at load only for
      // a changed table or an ASL file.
      acpi.dsdt = acpi.decoys.empty() && !acpi.root_prefix
                      ? BuiltInDsdtAml()
                      : CompileAsl(BuiltInAsl(acpi), "the built-in DSDT with its changes",
                                   acpi.root_prefix ? "-on" : "");  // iasl would drop the '\\'

    } else if (acpi.dsdt_source.ends_with(".asl")) {
      acpi.dsdt = CompileAsl(sim::ReadTextFileBounded(acpi.dsdt_source, kMaxDsdtFileBytes),
                             acpi.dsdt_source);
    } else {
      acpi.dsdt = sim::ReadFileBounded(acpi.dsdt_source, kMaxDsdtFileBytes);
    }
  } catch (const std::runtime_error& e) {
    reader.FailAt("dsdt", e.what());
  }
  // Eight bytes cover the 4-byte signature and the 4-byte Length after it, which the next read
  // needs.
  if (acpi.dsdt.size() < 8) reader.FailAt("dsdt", "a DSDT needs its signature and Length");
  const uint32_t length = ReadTable32(acpi.dsdt.data() + ACPI_HEADER_LENGTH_OFFSET);
  // Only a Length that is too large is refused. With 180 bytes a Length of 200 fails, while with
  // 220 bytes it passes and the last 20 lie outside the table.
  if (length > acpi.dsdt.size()) {
    reader.FailAt("dsdt", "Length " + std::to_string(length) + " runs past the " +
                              std::to_string(acpi.dsdt.size()) + " bytes of the table");
  }
}

// Gives `fallback` when the key is absent, so a layout's choice stands. The limit of 2 is the most
// FACS copies a profile can have; whether the copy named exists is checked later, in CheckTables.
int ReadFacsRef(TableReader& reader, const char* key, int fallback) {
  const toml::node* node = reader.Take(key);
  if (node == nullptr) return fallback;
  if (const auto* text = node->as_string()) {
    if (text->get() == "nothing") return AcpiFadt::kFacsNothing;
    Fail(reader.source(), reader.PathOf(key), "expected 0, 1, 2 or \"nothing\"", node);
  }
  const auto* value = node->as_integer();
  if (value == nullptr || value->get() < 0 || value->get() > 2) {
    Fail(reader.source(), reader.PathOf(key), "expected 0, 1, 2 or \"nothing\"", node);
  }
  return static_cast<int>(value->get());
}

AcpiFadt ReadFadt(TableReader& reader) {
  AcpiFadt fadt;
  // The layout has to be read first: it assigns the whole struct and would wipe out single fields
  // read before it. The keys below then adjust it, so "1.0b" with length = 100 keeps everything of
  // that layout but its 116 bytes.
  if (auto layout = reader.String("layout")) {
    if (*layout == "1.0b") {
      fadt = AcpiFadt{116, EFI_ACPI_TABLE_VERSION_1_0B, 1, 0};
    } else if (*layout != "newer") {
      reader.FailAt("layout", "expected \"1.0b\" or \"newer\"");
    }
  }
  // The 4096 limit is the "largest FADT" that kMaxFadts counts on: 64 of them take 256 KiB. Raise
  // one only with the other in mind.
  reader.Read("length", fadt.length, 4096);
  if (fadt.length < ACPI_TABLE_HEADER_SIZE) {
    reader.FailAt("length", "an FADT holds at least its 36-byte header");
  }
  reader.Read("version", fadt.version, UINT32_MAX);
  fadt.firmware_ctrl = ReadFacsRef(reader, "firmware_ctrl", fadt.firmware_ctrl);
  fadt.x_firmware_ctrl = ReadFacsRef(reader, "x_firmware_ctrl", fadt.x_firmware_ctrl);
  reader.Finish();
  return fadt;
}

// Checks names and references against the finished profile, so it also catches an older entry that
// a newer key has left without its target.
void CheckTables(TableReader& reader, const Acpi& acpi) {
  for (const std::string& name : acpi.tables) {
    if (!FindAcpiTable(name, acpi)) {
      reader.FailAt("tables", "no table \"" + name + "\" in this profile");
    }
  }
  // For example, cutting facs to one copy while an earlier FADT still names copy 2 fails here,
  // even though no fadt key was given.
  for (const AcpiFadt& f : acpi.fadts) {
    for (int ref : {f.firmware_ctrl, f.x_firmware_ctrl}) {
      if (ref > static_cast<int>(acpi.facs.size())) {
        reader.FailAt("facs", "an FADT names FACS copy " + std::to_string(ref));
      }
    }
  }
}

}  // namespace

// Changes the profile in place. A key that is absent leaves the present value, and a key that
// holds a list replaces the whole list instead of adding to it, so settings can be laid over
// earlier ones.
void ApplyAcpi(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "acpi", node), "acpi");
  Acpi& acpi = profile.acpi;
  // An empty DSDT means none has been resolved yet, so the first pass builds one even when no DSDT
  // key is given.
  bool dsdt_changed = acpi.dsdt.empty();
  if (auto dsdt = reader.String("dsdt")) {
    if (dsdt->empty()) reader.FailAt("dsdt", "empty path");
    if (*dsdt == "built-in") {
      acpi.dsdt_source = *dsdt;
    } else {
      acpi.dsdt_source = reader.InputFile("dsdt", *dsdt).string();
    }
    dsdt_changed = true;
  }
  if (const toml::array* decoys = reader.Array("decoys")) {
    acpi.decoys.clear();
    for (size_t i = 0; i < decoys->size(); ++i) {
      const std::string key = "acpi.decoys[" + std::to_string(i) + "]";
      std::string kind = NodeString(source, key, *decoys->get(i));
      // Refused here, with the place of the entry, so that the lookup in BuiltInAsl cannot miss.
      if (!DecoyAsl().contains(kind)) {
        Fail(source, key, "expected \"string\", \"field\" or \"root-name\"", decoys->get(i));
      }
      acpi.decoys.push_back(kind);
    }
    // Set for an empty list too: taking the decoys away must also rebuild the table.
    dsdt_changed = true;
  }
  if (auto root = reader.Bool("root_prefix")) {
    acpi.root_prefix = *root;
    dsdt_changed = true;
  }
  if (const toml::array* facs = reader.Array("facs")) {
    if (facs->empty() || facs->size() > 2) reader.FailAt("facs", "one or two FACS copies");
    acpi.facs.clear();
    for (size_t i = 0; i < facs->size(); ++i) {
      const auto* value = facs->get(i)->as_integer();
      // TOML integers are signed 64-bit, so the range is checked before the cast; 0x100000000
      // would otherwise turn into 0.
      if (value == nullptr || value->get() < 0 || value->get() > UINT32_MAX) {
        Fail(source, "acpi.facs[" + std::to_string(i) + "]", "expected a 32-bit signature",
             facs->get(i));
      }
      acpi.facs.push_back(static_cast<uint32_t>(value->get()));
    }
  }
  if (reader.Has("fadt")) {
    acpi.fadts.clear();
    ForEachTable(source, *reader.Take("fadt"), "acpi.fadt",
                 [&](const toml::table& table, const std::string& path) {
                   TableReader fadt(source, table, path);
                   acpi.fadts.push_back(ReadFadt(fadt));
                 });
    if (acpi.fadts.size() > kMaxFadts) {
      reader.FailAt("fadt", std::to_string(acpi.fadts.size()) + " FADTs, more than the " +
                                std::to_string(kMaxFadts) + " a profile may give");
    }
  }
  if (const toml::array* tables = reader.Array("tables")) {
    acpi.tables.clear();
    for (size_t i = 0; i < tables->size(); ++i) {
      acpi.tables.push_back(
          NodeString(source, "acpi.tables[" + std::to_string(i) + "]", *tables->get(i)));
    }
  }
  if (const toml::node* data = reader.Take("platform_data")) {
    Bytes bytes = ParseHex(source, reader.PathOf("platform_data"), *data);
    // ParseHex accepts any whole number of bytes, so the size is checked here; 109 bytes are 218
    // hex digits.
    if (bytes.size() != PLATFORM_DATA_SIZE) {
      reader.FailAt("platform_data",
                    "the platform data block is 109 bytes, not " + std::to_string(bytes.size()));
    }
    acpi.platform_data = std::move(bytes);
  }
  // Waits until all keys are read, because source, decoys and root prefix together decide one
  // table, which is then compiled at most once.
  if (dsdt_changed) ResolveDsdt(reader, acpi);
  // Must follow ResolveDsdt: the name "dsdt" is found only once the table has bytes.
  CheckTables(reader, acpi);
  reader.Finish();
}

}  // namespace profile
