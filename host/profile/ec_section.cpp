// [ec] with [ec.ram], [ec.faults] and [ec.battery], and [[boot_override]], which changes EC RAM
// and the battery for one boot of a multi-boot run.
#include <algorithm>
#include <set>

#include "profile/byte_values.h"
#include "profile/sections.h"

namespace profile {
namespace {

constexpr size_t kSbsBlockBytes = 32;  // the EC's answer window

// The blob is laid down first and the offset keys go over it: raw "01 02" with key "1" set to 9
// gives 01 09. The blob makes no claims, so such a key is not a duplicate, while "1" and "0x1"
// together are. Bytes that neither sets keep their earlier values.
void ApplyEcRam(const Source& source, const toml::node& node, const std::string& path, Bytes& ram) {
  const toml::table& table = NodeTable(source, path, node);
  if (const toml::node* raw = table.get("raw")) {
    const Bytes bytes = ParseHex(source, path + ".raw", *raw);
    // This check must come before the copy, which would otherwise write past the end of ram.
    if (bytes.size() > ram.size()) Fail(source, path + ".raw", "EC RAM holds 256 bytes", raw);
    std::copy(bytes.begin(), bytes.end(), ram.begin());
  }
  ByteClaims claims(ram.size());
  // "raw" is skipped because it is not an offset and has already been handled.
  ApplyByteMap(source, path, table, ram, claims, "raw");
}

void ApplyEcFaults(const Source& source, const toml::node& node, EcFaults& faults) {
  TableReader reader(source, NodeTable(source, "ec.faults", node), "ec.faults");
  reader.ReadBool("never_output_full", faults.never_output_full);
  reader.ReadBool("input_stuck_full", faults.input_stuck_full);
  reader.Read("fail_transaction", faults.fail_transaction, UINT32_MAX);
  reader.Read("stop_after_transactions", faults.stop_after_transactions, UINT32_MAX);
  reader.Finish();
}

// An absent key leaves out as it was, so a text from an earlier profile survives.
void ReadSbsText(TableReader& reader, std::string_view key, std::string& out) {
  if (const toml::node* node = reader.Take(key)) {
    out = SlotText(reader.source(), reader.PathOf(key), *node, kSbsBlockBytes);
  }
}

}  // namespace

// Patches the battery it is given: only the keys present change it. Both [ec.battery] and the
// battery of a boot override come through here, and path makes the errors name the right one.
void ApplyBattery(const Source& source, const toml::table& table, const std::string& path,
                  Battery& battery) {
  TableReader reader(source, table, path);
  reader.ReadBool("present", battery.present);
  reader.Read("serial", battery.serial_number, 0xFFFF);
  if (const toml::node* date = reader.Take("manufacture_date")) {
    battery.manufacture_date = ParseSbsDate(source, reader.PathOf("manufacture_date"), *date);
  }
  reader.Read("specification_info", battery.specification_info, 0xFFFF);
  ReadSbsText(reader, "manufacturer", battery.manufacturer_name);
  ReadSbsText(reader, "device_name", battery.device_name);
  ReadSbsText(reader, "chemistry", battery.device_chemistry);
  reader.Read("design_capacity", battery.design_capacity, 0xFFFF);
  reader.Read("design_voltage", battery.design_voltage, 0xFFFF);
  // The limit of 0xFF makes the narrowing cast lossless. The member is assigned only when the key
  // is present.
  if (auto count = reader.Unsigned("block_count_override", 0xFF)) {
    battery.block_count_override = static_cast<uint8_t>(*count);
  }
  reader.Read("answer_delay_polls", battery.answer_delay_polls, UINT32_MAX);
  reader.Finish();
}

// Updates the controller in place, subtable by subtable, so a profile layered on another can
// change one RAM byte or one battery field and keep the rest.
void ApplyEc(const Source& source, const toml::node& node, Profile& profile) {
  EmbeddedController& ec = profile.ec;
  TableReader reader(source, NodeTable(source, "ec", node), "ec");
  reader.ReadBool("present", ec.present);
  reader.Read("answer_delay_polls", ec.answer_delay_polls, UINT32_MAX);
  if (const toml::node* ram = reader.Take("ram")) ApplyEcRam(source, *ram, "ec.ram", ec.ram);
  if (const toml::node* faults = reader.Take("faults")) ApplyEcFaults(source, *faults, ec.faults);
  if (const toml::table* battery = reader.Table("battery")) {
    ApplyBattery(source, *battery, "ec.battery", ec.battery);
  }
  reader.Finish();
}

void ApplyBootOverrides(const Source& source, const toml::node& node, Profile& profile) {
  // Holds only the boots named in this section. An override already in the profile may be
  // replaced, but the same boot twice here is an error, so the profile's own list can't serve for
  // this check.
  std::set<int> seen;
  ForEachTable(
      source, node, "boot_override", [&](const toml::table& table, const std::string& path) {
        TableReader reader(source, table, path);
        BootOverride change;
        // Numbers from 1 to 1000 are accepted. A missing key and a 0 share the error below.
        const auto boot = reader.Unsigned("boot", 1000);
        if (!boot || *boot < 1)
          Fail(source, path + ".boot", "a boot number from 1 is required", &table);
        change.boot = static_cast<int>(*boot);
        if (!seen.insert(change.boot).second) {
          reader.FailAt("boot",
                        "duplicate: boot " + std::to_string(change.boot) + " is overridden twice");
        }
        if (const toml::table* ram = reader.Table("ec_ram")) {
          ByteClaims claims(256);
          for (const auto& [name, value] : *ram) {
            const std::string key = reader.PathOf("ec_ram") + "." + std::string(name.str());
            const size_t offset = ParseOffsetKey(source, key, name.str(), 256, &value);
            const Bytes values = ValueBytes(source, key, value);
            // The whole range is claimed before its bytes are stored. A value may cover several
            // offsets: key "0x10" with [1, 2] sets 0x10 and 0x11, so a separate key "0x11" is a
            // duplicate.
            claims.Claim(source, key, offset, values.size(), &value);
            for (size_t i = 0; i < values.size(); ++i) {
              change.ec_ram[static_cast<uint8_t>(offset + i)] = values[i];
            }
          }
        }
        if (const toml::table* battery = reader.Table("battery")) {
          // The override starts as a copy of the machine's battery, so the table needs to name
          // only what differs. The copy is taken now: [ec] has to be applied before this section
          // for its battery values to be included.
          change.battery = profile.ec.battery;
          ApplyBattery(source, *battery, reader.PathOf("battery"), *change.battery);
        }
        if (const toml::table* faults = reader.Table("faults")) {
          TableReader faults_reader(source, *faults, reader.PathOf("faults"));
          // Unlike the battery, the faults start from defaults and not from the profile's own.
          // Even an empty table fills the optional, which is then distinct from having no faults
          // table.
          change.faults.emplace();
          ReadFirmwareFaults(faults_reader, *change.faults);
        }
        reader.Finish();
        auto& list = profile.boot_overrides;
        // An earlier override of the same boot is dropped whole, not merged: if it set EC RAM and
        // the new one sets only the battery, the RAM change is gone.
        std::erase_if(list, [&](const BootOverride& o) { return o.boot == change.boot; });
        list.push_back(std::move(change));
      });
  // Boot numbers are unique after the erase above, so the order is fully determined although
  // std::sort is not stable.
  std::sort(profile.boot_overrides.begin(), profile.boot_overrides.end(),
            [](const BootOverride& a, const BootOverride& b) { return a.boot < b.boot; });
}

}  // namespace profile
