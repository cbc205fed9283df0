/*
 * Turns a TOML family file into inputs and outputs, and builds the profile of one chosen
 * combination. LoadMachineFamily reads the file and passes its text to ParseMachineFamily, which
 * walks the input and output tables and refuses a family that lacks either or has too many
 * machines. Each input value is kept as a piece of profile TOML beside its label, so FamilyMachine
 * only picks one text per input and applies it to a copy of the base. ValuesOf derives those picks
 * from the machine number, so no list of combinations is stored.
 */
#include "sweep/machine_family.h"

#include <sstream>

#include "profile/table_reader.h"
#include "support/read_file.h"
#include "sweep/family_checks.h"

namespace sim {
namespace {

using profile::Fail;
using profile::Source;
using profile::TableReader;

// A family with more machines than this is a mistake, not a sweep.
constexpr size_t kMaxMachines = 1'000'000;
constexpr size_t kMaxFamilyBytes = 1 << 20;

// A TOML value as the fragment and the table write it.
std::string ValueText(const toml::node& node) {
  // The visitor gets the concrete value type, which toml++ prints in TOML syntax. A string
  // therefore keeps its quotes and can stand behind "key = " as it is.
  std::ostringstream out;
  node.visit([&out](const auto& value) { out << value; });
  return out.str();
}

uint32_t LineOf(const toml::node* node) {
  return node != nullptr ? node->source().begin.line : 0;
}

// Strings are taken raw, because ValueText would put their TOML quotes into the table cell.
std::string Label(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  return ValueText(node);
}

// `key = value` at the root of a fragment: a dotted key such as "machine.straps".
std::string Assignment(const std::string& key, const std::string& value) {
  // The key is pasted unquoted, so its dots still separate tables when the fragment is parsed.
  return key + " = " + value + "\n";
}

FamilyInput ReadInput(const Source& source, const toml::table& table, const std::string& path) {
  TableReader reader(source, table, path);
  FamilyInput input;
  const auto key = reader.String("key");
  // The column name falls back to the key. Cases may come without a key, and then the name is
  // required.
  input.name = reader.String("name").value_or(key.value_or(""));
  if (input.name.empty()) reader.FailAt("name", "an input needs a name or a key");
  const toml::node* range = reader.Take("range");
  const toml::array* values = reader.Array("values");
  const toml::table* cases = reader.Table("cases");
  // Each comparison counts as 0 or 1, so the sum refuses both a missing source of values and two
  // competing ones.
  if ((range != nullptr) + (values != nullptr) + (cases != nullptr) != 1) {
    Fail(source, path, "an input needs exactly one of range, values or cases", &table);
  }
  if ((range != nullptr || values != nullptr) && !key) {
    reader.FailAt("key", "range and values need the profile key they set");
  }
  const FamilyPlace key_place{reader.PathOf("key"), LineOf(table.get("key"))};
  if (range != nullptr) {
    const toml::array* bounds = range->as_array();
    if (bounds == nullptr || bounds->size() < 2 || bounds->size() > 3) {
      reader.FailAt("range", "expected [first, last] or [first, last, step]");
    }
    // All three numbers are capped at UINT32_MAX but held in 64 bits, so v += step in the loop
    // below cannot wrap past last.
    const uint64_t first =
        profile::NodeUnsigned(source, reader.PathOf("range"), *bounds->get(0), UINT32_MAX);
    const uint64_t last =
        profile::NodeUnsigned(source, reader.PathOf("range"), *bounds->get(1), UINT32_MAX);
    const uint64_t step =
        bounds->size() == 3
            ? profile::NodeUnsigned(source, reader.PathOf("range"), *bounds->get(2), UINT32_MAX)
            : 1;
    if (last < first || step == 0) reader.FailAt("range", "expected first <= last and step >= 1");
    // The loop yields (last - first) / step + 1 values, hence >= here: [0, 999999] gives exactly
    // 1,000,000 values and passes, [0, 1000000] is refused before any string is built.
    if ((last - first) / step >= kMaxMachines) reader.FailAt("range", "too many values");
    // last is a bound and need not be hit: [1, 10, 4] yields 1, 5 and 9.
    for (uint64_t v = first; v <= last; v += step) {
      input.labels.push_back(std::to_string(v));
      input.texts.push_back(Assignment(*key, std::to_string(v)));
    }
    input.checked.push_back({0, key_place});
    // The last value produced is checked, not the written bound (9 in the example above). A range
    // of one value is entered once.
    if (input.labels.size() > 1) input.checked.push_back({input.labels.size() - 1, key_place});
  } else if (values != nullptr) {
    for (const toml::node& value : *values) {
      if (value.is_table() || value.is_array()) reader.FailAt("values", "expected plain values");
      // Must come before the push to labels: the size at this moment is the index the value is
      // about to get.
      input.checked.push_back({input.labels.size(), key_place});
      input.labels.push_back(Label(value));
      input.texts.push_back(Assignment(*key, ValueText(value)));
    }
  } else {
    for (const auto& [label, fragment] : *cases) {
      const std::string item = reader.PathOf("cases") + "." + std::string(label.str());
      // A case has its own place, since its fragment, not a shared key, is what a message has to
      // point to.
      input.checked.push_back({input.labels.size(), {item, LineOf(&fragment)}});
      input.labels.emplace_back(label.str());
      input.texts.push_back(profile::NodeString(source, item, fragment));
    }
    input.one_line = false;
  }
  // Catches an empty values list or cases table. MachineCount, ValuesOf and the limit check in
  // ParseMachineFamily count on at least one label, the last two because they divide by the
  // number.
  if (input.labels.empty()) Fail(source, path, "an input needs at least one value", &table);
  reader.Finish();
  return input;
}

FamilyOutput Output(std::string name, FamilyOutput::Kind kind, std::string text) {
  FamilyOutput out;
  out.name = std::move(name);
  out.kind = kind;
  out.text = std::move(text);
  return out;
}

// Tries every kind of output in turn and notes each key found in kinds. A later match overwrites
// an earlier one in out, which does no harm because more than one entry in kinds is refused before
// out is used.
FamilyOutput ReadOutput(const Source& source, const toml::table& table, const std::string& path) {
  using Kind = FamilyOutput::Kind;
  TableReader reader(source, table, path);
  FamilyOutput out;
  std::vector<std::string> kinds;  // the keys that chose a kind: exactly one may
  if (auto name = reader.String("variable")) {
    out = Output(*name, Kind::kVariable, *name);
    kinds.push_back("variable");
  }
  if (const toml::table* smbios = reader.Table("smbios")) {
    TableReader s(source, *smbios, reader.PathOf("smbios"));
    out.kind = Kind::kSmbios;
    s.Read("type", out.smbios_type, 255);
    s.Read("string", out.smbios_string, 255);
    s.Read("offset", out.offset, 255);
    s.Read("size", out.size, 64);
    // Equal answers mean that both or neither of string and offset were given, and either case is
    // refused.
    if (!s.Has("type") || s.Has("string") == s.Has("offset")) {
      s.FailAt("type", "an SMBIOS output names a type and either a string number or an offset");
    }
    s.Finish();
    out.name = "smbios " + std::to_string(out.smbios_type) +
               (out.smbios_string ? " string " + std::to_string(out.smbios_string)
                                  : " offset " + std::to_string(out.offset));
    kinds.push_back("smbios");
  }
  // Presence is tested separately because Read fills a field that already holds 0, and 0 is also a
  // valid offset.
  if (reader.Has("ec")) {
    out.kind = Kind::kEcByte;
    reader.Read("ec", out.offset, 255);
    out.name = "ec " + std::to_string(out.offset);
    kinds.push_back("ec");
  }
  if (auto field = reader.String("nvs")) {
    out = Output("nvs " + *field, Kind::kNvsField, *field);
    kinds.push_back("nvs");
  }
  if (auto pointer = reader.String("pointer")) {
    out = Output(*pointer, Kind::kPointer, *pointer);
    kinds.push_back("pointer");
  }
  for (auto [key, kind] : {std::pair{"fsegment", Kind::kFSegment}, std::pair{"time", Kind::kTime},
                           std::pair{"leaks", Kind::kLeaks}}) {
    if (auto flag = reader.Bool(key)) {
      // Leaving the key out already means no, so an explicit false is refused instead of being
      // counted as a choice.
      if (!*flag) reader.FailAt(key, "only true is meaningful");
      out = Output(key, kind, "");
      kinds.push_back(key);
    }
  }
  // Has to precede the use of kinds.front(), which needs an entry.
  if (kinds.size() != 1) {
    Fail(source, path,
         "an output is exactly one of variable, smbios, ec, nvs, fsegment, time, leaks, pointer",
         &table);
  }
  out.place = {reader.PathOf(kinds.front()), LineOf(table.get(kinds.front()))};
  if (out.kind == Kind::kNvsField) CheckNvsField(source, out);
  if (out.kind == Kind::kPointer) CheckReportPointer(source, out);
  // Read last so that a given name replaces the column name derived above; text keeps what is to
  // be looked up.
  if (auto name = reader.String("name")) out.name = *name;
  reader.Finish();
  return out;
}

// The tables of [[key]], each with its key path.
template <typename Fn>
void EachTable(const Source& source, const toml::node* node, const std::string& key, Fn fn) {
  // An absent key just means no calls; ParseMachineFamily reports the empty list afterwards.
  if (node == nullptr) return;
  const toml::array* array = node->as_array();
  if (array == nullptr) Fail(source, key, "expected an array of tables ([[" + key + "]])", node);
  for (size_t i = 0; i < array->size(); ++i) {
    const std::string path = key + "[" + std::to_string(i) + "]";
    fn(profile::NodeTable(source, path, *array->get(i)), path);
  }
}

}  // namespace

// The product is not checked for overflow here; ParseMachineFamily has already held it to
// kMaxMachines.
size_t MachineFamily::MachineCount() const {
  size_t count = 1;
  for (const FamilyInput& input : inputs) count *= input.labels.size();
  return count;
}

// Reads n as a number whose digits have the inputs' value counts as bases, last input first. With
// inputs of 2 and 3 values, n = 4 gives 4 % 3 = 1 for the last, then 4 / 3 = 1 and 1 % 2 = 1 for
// the first: {1, 1}.
std::vector<size_t> MachineFamily::ValuesOf(size_t n) const {
  std::vector<size_t> values(inputs.size());
  for (size_t i = inputs.size(); i-- > 0;) {
    values[i] = n % inputs[i].labels.size();
    n /= inputs[i].labels.size();
  }
  return values;
}

MachineFamily ParseMachineFamily(std::string_view toml_text, const std::string& source_name) {
  const Source source{source_name, std::filesystem::path(source_name).parent_path()};
  toml::table document;
  try {
    document = toml::parse(toml_text, source_name);
  } catch (const toml::parse_error& error) {
    Fail(source, "(syntax)",
         "TOML syntax error at line " + std::to_string(error.source().begin.line) + ": " +
             std::string(error.description()));
  }
  TableReader root(source, document, "");
  MachineFamily family;
  family.name = root.String("name").value_or(source_name);
  family.file = source_name;
  family.folder = source.folder;
  EachTable(source, root.Take("input"), "input", [&](const toml::table& t, const std::string& p) {
    family.inputs.push_back(ReadInput(source, t, p));
  });
  EachTable(source, root.Take("output"), "output", [&](const toml::table& t, const std::string& p) {
    family.outputs.push_back(ReadOutput(source, t, p));
  });
  root.Finish();
  if (family.inputs.empty()) Fail(source, "input", "a family needs at least one [[input]]");
  if (family.outputs.empty()) Fail(source, "output", "a family needs at least one [[output]]");
  size_t count = 1;
  for (const FamilyInput& input : family.inputs) {
    // Dividing the limit avoids overflowing the product: at count 1000, an input of 1001 values
    // gives 1000000 / 1001 = 999 and is refused, while one of 1000 values passes.
    if (count > kMaxMachines / input.labels.size()) {
      Fail(source, "input", "more than " + std::to_string(kMaxMachines) + " machines");
    }
    count *= input.labels.size();
  }
  return family;
}

MachineFamily LoadMachineFamily(const std::filesystem::path& file) {
  std::string text;
  try {
    text = ReadTextFileBounded(file, kMaxFamilyBytes);
  } catch (const FileError& e) {
    // Rethrown as a ProfileError, so a caller handles unreadable and malformed files alike.
    throw profile::ProfileError(file.string(), "", e.problem());
  }
  return ParseMachineFamily(text, file.string());
}

// Needs n below MachineCount(). Inputs are applied in file order, each on the result of the one
// before, and one index selects both the text and its label.
profile::Profile FamilyMachine(const profile::Profile& base, const MachineFamily& family,
                               size_t n) {
  profile::Profile machine = base;
  const std::vector<size_t> values = family.ValuesOf(n);
  for (size_t i = 0; i < family.inputs.size(); ++i) {
    const FamilyInput& input = family.inputs[i];
    profile::ApplyProfileText(machine, input.texts[values[i]],
                              "input " + input.name + " = " + input.labels[values[i]],
                              family.folder);
  }
  return machine;
}

}  // namespace sim
