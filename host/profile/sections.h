// The sections of a profile. Each applies one top-level key of the document to a Profile that
// already holds the defaults (or what an included profile set), changing only what it names.
#pragma once

#include "profile/table_reader.h"

namespace profile {

void ApplyMachine(const Source& source, const toml::node& node, Profile& profile);
void ApplyCmos(const Source& source, const toml::node& node, Profile& profile);
void ApplyRtc(const Source& source, const toml::node& node, Profile& profile);
void ApplyPmTimer(const Source& source, const toml::node& node, Profile& profile);
void ApplyBoot(const Source& source, const toml::node& node, Profile& profile);
void ApplyFaults(const Source& source, const toml::node& node, Profile& profile);
// The keys of [faults], from a table of them; unknown keys are refused.
void ReadFirmwareFaults(TableReader& reader, FirmwareFaults& faults);
void ApplyProductData(const Source& source, const toml::node& node, Profile& profile);
void ApplyEc(const Source& source, const toml::node& node, Profile& profile);
void ApplyBootOverrides(const Source& source, const toml::node& node, Profile& profile);
void ApplyPci(const Source& source, const toml::node& node, Profile& profile);
void ApplyVariables(const Source& source, const toml::node& node, Profile& profile);
void ApplyHobs(const Source& source, const toml::node& node, Profile& profile);
void ApplyHobList(const Source& source, const toml::node& node, Profile& profile);
void ApplyProtocols(const Source& source, const toml::node& node, Profile& profile);
void ApplySmbios(const Source& source, const toml::node& node, Profile& profile);
void ApplySpd(const Source& source, const toml::node& node, Profile& profile);
void ApplyUsb(const Source& source, const toml::node& node, Profile& profile);
void ApplyDisks(const Source& source, const toml::node& node, Profile& profile);
void ApplyPlatformRecord(const Source& source, const toml::node& node, Profile& profile);
void ApplyAcpi(const Source& source, const toml::node& node, Profile& profile);
void ApplyFirmwareRules(const Source& source, const toml::node& node, Profile& profile);

// Reads [ec.battery] or [boot_override.battery] on top of `battery`.
void ApplyBattery(const Source& source, const toml::table& table, const std::string& path,
                  Battery& battery);

// The tables of an array of tables ([[pci]], [[variables]], ...), each with its key path.
template <typename Fn>
void ForEachTable(const Source& source, const toml::node& node, const std::string& path, Fn fn) {
  const auto* array = node.as_array();
  if (array == nullptr) Fail(source, path, "expected an array of tables ([[" + path + "]])", &node);
  for (size_t i = 0; i < array->size(); ++i) {
    const std::string item = path + "[" + std::to_string(i) + "]";
    fn(NodeTable(source, item, *array->get(i)), item);
  }
}

}  // namespace profile
