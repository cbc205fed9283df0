// [firmware]: the rules of the firmware's services that differ from one firmware to another.
#include "profile/byte_values.h"
#include "profile/sections.h"

namespace profile {
namespace {

// Maps a text to a value by exact, case-sensitive match. An absent key returns current, so the
// caller can assign the result back without losing an inherited setting. The names passed over are
// collected for the error, for example "any, uefi". There is no return after FailAt, so it must
// not come back.
template <typename T>
T ReadChoice(TableReader& reader, std::string_view key,
             std::initializer_list<std::pair<const char*, T>> choices, T current) {
  const std::optional<std::string> text = reader.String(key);
  if (!text) return current;
  std::string known;
  for (const auto& [name, value] : choices) {
    if (*text == name) return value;
    known += known.empty() ? "" : ", ";
    known += name;
  }
  reader.FailAt(key, "unknown value \"" + *text + "\": expected one of " + known);
}

}  // namespace

void ApplyFirmwareRules(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "firmware", node), "firmware");
  FirmwareRules& rules = profile.firmware;
  rules.uefi_global_names_only =
      ReadChoice<bool>(reader, "global_variable_names", {{"any", false}, {"uefi", true}},
                       rules.uefi_global_names_only);
  if (const toml::array* names = reader.Array("global_variable_exceptions")) {
    // A given list replaces the inherited one, and an empty array removes all exceptions. Without
    // the key the list stays.
    rules.global_name_exceptions.clear();
    for (size_t i = 0; i < names->size(); ++i) {
      // The index becomes part of the key, so an error names the exact entry, such as the one
      // ending in [2] for the third name.
      const std::string key =
          reader.PathOf("global_variable_exceptions") + "[" + std::to_string(i) + "]";
      rules.global_name_exceptions.push_back(ParseUcs2Name(source, key, *names->get(i)));
    }
  }
  rules.legacy_lock = ReadChoice(reader, "legacy_region_lock",
                                 {{"bytes", FirmwareRules::LegacyLock::kBytes},
                                  {"shadow-blocks", FirmwareRules::LegacyLock::kShadowBlocks}},
                                 rules.legacy_lock);
  reader.Finish();
}

}  // namespace profile
