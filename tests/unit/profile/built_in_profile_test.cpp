// The machine the tool carries without a profile file, parsed when the tool was built, is the
// machine its embedded text parses to now, member by member.
#include <functional>

#include "profile_test_util.h"

namespace profile {
namespace {

struct Part {
  const char* name;
  std::function<bool(const Profile&, const Profile&)> same;
};

template <auto Member>
Part PartOf(const char* name) {
  return {name, [](const Profile& a, const Profile& b) { return a.*Member == b.*Member; }};
}

TEST(BuiltInProfile, CarriedMachineIsItsTextParsed) {
  const Profile carried = DefaultProfile();
  const Profile parsed = ParseDefaultProfileText();
  // Each part named, so that a difference says where it is; then the whole struct.
  const Part parts[] = {
      PartOf<&Profile::name>("name"),
      PartOf<&Profile::source>("source"),
      PartOf<&Profile::straps>("straps"),
      PartOf<&Profile::cmos>("cmos"),
      PartOf<&Profile::rtc>("rtc"),
      PartOf<&Profile::pm_timer>("pm_timer"),
      PartOf<&Profile::product_data_first>("product_data_first"),
      PartOf<&Profile::product_data_second>("product_data_second"),
      PartOf<&Profile::pci_devices>("pci_devices"),
      PartOf<&Profile::ec>("ec"),
      PartOf<&Profile::decoding>("decoding"),
      PartOf<&Profile::firmware>("firmware"),
      PartOf<&Profile::variables>("variables"),
      PartOf<&Profile::smbios_structures>("smbios_structures"),
      PartOf<&Profile::hobs>("hobs"),
      PartOf<&Profile::usb_devices>("usb_devices"),
      PartOf<&Profile::disks>("disks"),
      PartOf<&Profile::spd>("spd"),
      PartOf<&Profile::protocols_before>("protocols_before"),
      PartOf<&Profile::protocols_after>("protocols_after"),
      PartOf<&Profile::acpi>("acpi"),
      PartOf<&Profile::boot_overrides>("boot_overrides"),
  };
  for (const Part& part : parts) EXPECT_TRUE(part.same(carried, parsed)) << part.name;
  EXPECT_TRUE(carried == parsed);
  // The parts that hold the most: a carried machine that lost them would still boot.
  EXPECT_FALSE(carried.acpi.dsdt.empty());
  EXPECT_FALSE(carried.variables.empty());
  EXPECT_FALSE(carried.smbios_structures.empty());
}

// The comparison the test above rests on sees a change deep in any kind of member.
TEST(BuiltInProfile, ComparisonSeesEveryKindOfMember) {
  const Profile parsed = ParseDefaultProfileText();
  ASSERT_FALSE(parsed.pci_devices.empty());
  ASSERT_FALSE(parsed.variables.empty());
  ASSERT_FALSE(parsed.usb_devices.empty());
  ASSERT_FALSE(parsed.usb_devices[0].path.nodes.empty());
  const std::pair<const char*, std::function<void(Profile&)>> changes[] = {
      {"a byte of PCI configuration space", [](Profile& p) { p.pci_devices[0].config[0x40] ^= 1; }},
      {"the last byte of a variable's GUID", [](Profile& p) { p.variables[0].guid.Data4[7] ^= 1; }},
      {"a variable's name", [](Profile& p) { p.variables[0].name += u'X'; }},
      {"where a variable was written", [](Profile& p) { ++p.variables[0].origin.line; }},
      {"a device-path node's last value",
       [](Profile& p) { ++p.usb_devices[0].path.nodes[0].values[2]; }},
      {"a device-path node's kind",
       [](Profile& p) { p.usb_devices[0].path.nodes[0].kind = DevicePathNode::Kind::kRaw; }},
      {"a battery's block count", [](Profile& p) { p.ec.battery.block_count_override = 0; }},
      {"a boot override", [](Profile& p) { p.boot_overrides.emplace_back().boot = 2; }},
      {"the legacy lock",
       [](Profile& p) {
         p.firmware.legacy_lock = p.firmware.legacy_lock == FirmwareRules::LegacyLock::kBytes
                                      ? FirmwareRules::LegacyLock::kShadowBlocks
                                      : FirmwareRules::LegacyLock::kBytes;
       }},
  };
  for (const auto& [what, change] : changes) {
    Profile changed = parsed;
    change(changed);
    EXPECT_FALSE(changed == parsed) << what;
  }
}

}  // namespace
}  // namespace profile
