// Prints a loaded profile's facts as JSON, for the comparison of the simulator with OVMF under
// QEMU: what QEMU has to be given (SMBIOS structures, variables, product data, USB devices, the
// DSDT) and everything else a machine can have, so that the command can refuse what QEMU cannot
// express. The profile is read by the simulator's own loader, includes and all.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "firmware/guid.h"
#include "profile/profile.h"

namespace {

using nlohmann::json;

// Two uppercase digits a byte, high half first, so 0x0A gives "0A"; no bytes give an empty string.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string Ascii(const std::u16string& name) {
  std::string text;
  for (char16_t c : name) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

json Path(const profile::DevicePath& path) {
  json nodes = json::array();
  for (const profile::DevicePathNode& node : path.nodes) {
    // Indexed by the number of node.kind, so the order here has to follow the enumerators, and a
    // new kind needs its entry here as well.
    static constexpr const char* kKinds[] = {"acpi", "pci", "usb", "sata", "atapi", "raw"};
    // The three values and the raw bytes are written whatever the kind is; a reader uses "node" to
    // tell which of them matter.
    nodes.push_back({{"node", kKinds[static_cast<int>(node.kind)]},
                     {"values", {node.values[0], node.values[1], node.values[2]}},
                     {"raw", Hex(node.raw)}});
  }
  return {{"nodes", nodes}, {"end", path.end}};
}

// Builds the lists first, then returns one object that holds them beside the plain values. Some
// parts are written in full, such as variables and SMBIOS structures; others, such as disks, SPD
// and HOBs, are given as a count, which shows that a profile has them but not what they contain.
json Facts(const profile::Profile& p) {
  // json::array() makes an empty list print as [], where a default json would print null.
  json variables = json::array();
  for (const profile::Variable& v : p.variables) {
    variables.push_back({{"name", Ascii(v.name)},
                         {"guid", sim::GuidText(v.guid)},
                         {"attributes", v.attributes},
                         {"data", Hex(v.data)}});
  }
  json smbios = json::array();
  for (const auto& structure : p.smbios_structures) smbios.push_back(Hex(structure));
  json usb = json::array();
  for (const profile::UsbDevice& device : p.usb_devices) {
    usb.push_back({{"vendor", device.vendor},
                   {"product", device.product},
                   {"descriptor_fails", device.descriptor_fails},
                   {"path", Path(device.path)}});
  }
  json protocols_before = json::array(), protocols_after = json::array();
  // A marker protocol by its GUID, every other by its kind.
  const auto name = [](const profile::ProtocolInstall& install) {
    return install.kind == "marker" ? sim::GuidText(install.guid) : install.kind;
  };
  // Installs before and after stay in separate lists, each in the profile's order.
  for (const auto& install : p.protocols_before) protocols_before.push_back(name(install));
  for (const auto& install : p.protocols_after) protocols_after.push_back(name(install));
  json fadts = json::array();
  for (const profile::AcpiFadt& fadt : p.acpi.fadts) {
    fadts.push_back({{"length", fadt.length},
                     {"version", fadt.version},
                     {"firmware_ctrl", fadt.firmware_ctrl},
                     {"x_firmware_ctrl", fadt.x_firmware_ctrl}});
  }
  // The four fault settings are added into one number below, so fail_allocation = 1 alone gives
  // "faults": 1 and the output does not tell which setting it came from.
  const profile::FirmwareFaults& f = p.faults;
  // nlohmann::json makes an object of a braced list when each element is a pair that starts with a
  // string. One entry of another shape would turn the whole result into an array.
  return {
      {"name", p.name},
      {"straps", p.straps},
      {"cmos", Hex(p.cmos)},
      {"pm_timer_port", p.pm_timer.port},
      {"product_data_first", Hex(p.product_data_first)},
      {"product_data_second", Hex(p.product_data_second)},
      {"pci_functions", p.pci_devices.size()},
      {"ec_present", p.ec.present},
      {"battery_present", p.ec.battery.present},
      {"decoding",
       {{"cmos_upper_bank", p.decoding.cmos_upper_bank},
        {"pci_window", p.decoding.pci_window},
        {"unassigned_memory", p.decoding.unassigned_memory}}},
      {"uefi_global_names_only", p.firmware.uefi_global_names_only},
      {"shadow_block_lock",
       p.firmware.legacy_lock == profile::FirmwareRules::LegacyLock::kShadowBlocks},
      {"variables", variables},
      {"smbios_structures", smbios},
      {"smbios_dump", p.smbios_dump},
      {"hobs", p.hobs.size()},
      {"hob_list_end", p.hob_list_end},
      {"usb", usb},
      {"disks", p.disks.size()},
      {"spd", p.spd.size()},
      {"platform_record",
       {{"record", p.platform_record.record}, {"byte_14", p.platform_record.byte_14}}},
      {"protocols_before", protocols_before},
      {"protocols_after", protocols_after},
      {"ready_to_boot_signals", p.ready_to_boot_signals},
      {"legacy_boot", p.legacy_boot},
      {"faults",
       f.fail_allocation + f.fail_set_variable + f.fail_create_event + f.fail_protocol_call},
      {"boot_overrides", p.boot_overrides.size()},
      {"dsdt", Hex(p.acpi.dsdt)},
      {"facs", p.acpi.facs},
      {"fadts", fadts},
      {"tables", p.acpi.tables},
      {"platform_data", Hex(p.acpi.platform_data)},
  };
}

}  // namespace

// Exit status 0 means the JSON is on standard output; 2 means a wrong argument count or an
// exception, with the message on standard error.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profile-facts PROFILE\n");
    return 2;
  }
  try {
    // The text is complete before the first character is written, so a profile that fails to load
    // leaves standard output empty. dump(1) indents by one space a level.
    std::cout << Facts(profile::LoadProfile(argv[1])).dump(1) << "\n";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "profile-facts: %s\n", e.what());
    return 2;
  }
  return 0;
}
