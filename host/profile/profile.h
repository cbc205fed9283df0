// A machine profile: everything one simulated boot needs to know about a machine, as read from
// a TOML file (or the built-in default). The host platform builds its firmware and machine from
// this; nothing here is interpreted by the driver.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/efi_base.h"

namespace profile {

using Bytes = std::vector<uint8_t>;

// A bad profile: names the file, the key and what is wrong.
class ProfileError : public std::runtime_error {
 public:
  ProfileError(std::string file, std::string key, std::string what)
      : std::runtime_error(file + ": " + (key.empty() ? "" : key + ": ") + what),
        file_(std::move(file)),
        key_(std::move(key)) {}
  const std::string& file() const { return file_; }
  const std::string& key() const { return key_; }

 private:
  std::string file_;
  std::string key_;
};

struct PciDevice {
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  Bytes config = Bytes(4096, 0);  // configuration space, extended part included
};

struct RealTimeClock {  // binary values; the CMOS device keeps them in BCD
  uint8_t seconds = 0, minutes = 0, hours = 12, day_of_week = 1, day = 1, month = 1;
  uint16_t year = 2026;
};

struct PmTimer {
  uint16_t port = 0x808;  // 0: no timer (the chipset register reads 0)
  uint8_t width = 32;     // 24 or 32 bits
  bool stuck = false;     // the counter never advances (a dead timer)
};

struct Battery {
  bool present = true;
  uint16_t serial_number = 0;
  uint16_t manufacture_date = 0;  // packed SBS date
  uint16_t specification_info = 0x31;
  std::string manufacturer_name;
  std::string device_name;
  std::string device_chemistry;
  uint16_t design_capacity = 0;                 // mAh, mirrored into EC RAM 0x70/0x71
  uint16_t design_voltage = 0;                  // mV, mirrored into EC RAM 0x74/0x75
  std::optional<uint8_t> block_count_override;  // answer every block read with this count
  uint32_t answer_delay_polls = 0;              // reads of the request register before it clears
};

struct EcFaults {
  bool never_output_full = false;        // OBF never rises
  bool input_stuck_full = false;         // IBF never clears
  uint32_t fail_transaction = 0;         // fail only the Nth transaction (1-based), 0 = none
  uint32_t stop_after_transactions = 0;  // stop answering after N transactions, 0 = never
};

struct EmbeddedController {
  bool present = true;  // an absent EC reads 0xFF on both ports
  Bytes ram = Bytes(256, 0);
  uint32_t answer_delay_polls = 0;  // status polls before each handshake bit is ready
  EcFaults faults;
  Battery battery;
};

// Where in a profile a value was written, for errors found after the profile was read.
struct Origin {
  std::string file;
  std::string key;
  uint32_t line = 0;  // 0: unknown
};

struct Variable {
  std::u16string name;
  EFI_GUID guid{};
  uint32_t attributes = 0;
  Bytes data;
  Origin origin;
};

struct Hob {
  uint16_t type = 4;  // 4: GUID extension
  EFI_GUID name{};    // for GUID-extension HOBs
  Bytes data;         // the HOB's data after its header (and name); with `raw`, all its bytes
  bool raw = false;   // the bytes are placed as they are: header, name and data as written
};

struct ProtocolInstall {
  std::string kind;  // a known fake ("smbios", "boot-script-save", "acpi-ready", ...) or "marker"
  EFI_GUID guid{};
};

// One node of a device path as a profile writes it; the host builds the binary path.
struct DevicePathNode {
  enum class Kind { kAcpi, kPci, kUsb, kSata, kAtapi, kRaw };
  Kind kind = Kind::kRaw;
  // acpi: hid, uid; pci: device, function; usb: port, interface; sata: port, multiplier, lun;
  // atapi: role (0 master, 1 slave), lun.
  uint32_t values[3] = {0, 0, 0};
  Bytes raw;  // the node's bytes as they stand, header included
};

struct DevicePath {
  std::vector<DevicePathNode> nodes;
  bool end = true;  // closed by an end node; without one, zero bytes follow the last node
};

// A USB device: a handle with the USB I/O protocol and a device path.
struct UsbDevice {
  uint16_t vendor = 0;
  uint16_t product = 0;
  DevicePath path;
  bool descriptor_fails = false;  // UsbGetDeviceDescriptor answers EFI_DEVICE_ERROR
};

// A disk: a handle with the disk information protocol, its device path, and the firmware core's
// private device record behind the instance.
struct Disk {
  enum class Kind { kSata, kAtapi };
  Kind kind = Kind::kSata;
  DevicePath path;           // empty: the usual path of the kind
  std::string serial;        // IDENTIFY bytes 20 to 39, as the drive reports them
  uint32_t device_kind = 0;  // 0: a disk the hardware-identity record accepts
  bool record = true;        // false: the instance's record pointer is null
};

// An SPD EEPROM on the SMBus.
struct SpdEeprom {
  uint8_t address = 0x50;
  Bytes bytes = Bytes(256, 0);
  std::optional<uint16_t> fail_read_at;  // the read of this offset fails
};

struct PlatformRecord {
  bool record = true;  // false: GetPlatformRecord gives no record
  uint8_t byte_14 = 0;
};

struct FirmwareFaults {
  uint32_t fail_allocation = 0;     // Nth pool allocation fails (1-based), 0 = none
  uint32_t fail_set_variable = 0;   // Nth SetVariable fails
  uint32_t fail_create_event = 0;   // Nth CreateEvent/CreateEventEx fails
  uint32_t fail_protocol_call = 0;  // Nth LocateProtocol/HandleProtocol/Install fails
};

// One FADT of the ACPI tables. FACS references name a copy (1 or 2), 0 for none, or
// kFacsNothing for an address where no FACS lies.
struct AcpiFadt {
  static constexpr int kFacsNothing = -1;
  uint32_t length = 244;    // 116 for the 1.0b layout
  uint32_t version = 0x1C;  // the version mask GetAcpiTable reports (2: ACPI 1.0b)
  int firmware_ctrl = 0;    // FIRMWARE_CTRL
  int x_firmware_ctrl = 1;  // X_FIRMWARE_CTRL (only where the length holds it)
};

struct Acpi {
  Bytes dsdt;                            // AML of the whole table
  std::string dsdt_source = "built-in";  // or the .asl / .aml file it came from
  std::vector<std::string> decoys;       // EXBU bytes put before the built-in declaration
  bool root_prefix = false;              // the built-in declaration names \EXBU
  std::vector<AcpiFadt> fadts;
  std::vector<uint32_t> facs = {0};  // one HardwareSignature per FACS copy
  // The table list in the order GetAcpiTable gives it: "fadt1", "fadt2", ..., "facs1", "facs2",
  // "dsdt", and "gap" for an index whose call fails.
  std::vector<std::string> tables;
  Bytes platform_data = Bytes(109, 0);  // what the platform data protocol delivers
};

// What the machine's address decoding gives where no device of the profile answers.
struct Decoding {
  bool cmos_upper_bank = true;       // false: ports 0x72/0x73 undecoded, CMOS 0x80..0xFF read 0xFF
  bool pci_window = true;            // false: nothing decodes the configuration window
  uint8_t unassigned_memory = 0xFF;  // what a read of memory that nothing decodes gives
};

// Rules of the firmware's services that differ from one firmware to another.
struct FirmwareRules {
  // SetVariable refuses names under the UEFI global variable GUID that UEFI does not define
  // (EFI_INVALID_PARAMETER), except the names listed.
  bool uefi_global_names_only = false;
  std::vector<std::u16string> global_name_exceptions;
  // How the legacy-region protocol locks: the bytes asked for, or the whole shadow blocks they
  // touch (16 KiB below 0xF0000, the F segment as one 64 KiB block).
  enum class LegacyLock : uint8_t { kBytes, kShadowBlocks };
  LegacyLock legacy_lock = LegacyLock::kBytes;
};

// Changes applied to one boot of a multi-boot run (boot numbers start at 1).
struct BootOverride {
  int boot = 0;
  std::map<uint8_t, uint8_t> ec_ram;
  std::optional<Battery> battery;
  std::optional<FirmwareFaults> faults;  // this boot's faults instead of [faults]
};

struct Profile {
  std::string name;    // [machine] name
  std::string source;  // file the profile came from, or "<built-in>"

  // Simulated machine.
  uint8_t straps = 0;
  Bytes cmos = Bytes(256, 0);
  RealTimeClock rtc;
  PmTimer pm_timer;
  Bytes product_data_first = Bytes(4096, 0xFF);   // at 0xFFC41000
  Bytes product_data_second = Bytes(4096, 0xFF);  // at 0xFFC42000
  std::vector<PciDevice> pci_devices;
  EmbeddedController ec;
  Decoding decoding;

  // Simulated firmware.
  FirmwareRules firmware;
  std::vector<Variable> variables;
  std::vector<Bytes> smbios_structures;  // each: formatted area, strings, double zero
  std::string smbios_dump;  // a `dmidecode --dump-bin` file to load instead; empty: none
  std::vector<Hob> hobs;
  bool hob_list_end = true;                       // the end-of-list HOB follows the profile's HOBs
  std::vector<UsbDevice> usb_devices;             // installed before the entry point runs
  std::vector<Disk> disks;                        // likewise
  std::vector<SpdEeprom> spd;                     // behind the "smbus" protocol
  PlatformRecord platform_record;                 // behind the "platform-record" protocol
  std::vector<ProtocolInstall> protocols_before;  // installed before the entry point runs
  std::vector<ProtocolInstall> protocols_after;   // installed in order after it returned
  uint32_t ready_to_boot_signals = 1;
  bool legacy_boot = false;
  FirmwareFaults faults;
  Acpi acpi;

  std::vector<BootOverride> boot_overrides;
};

// A ProfileError about a value read earlier, at the place it was written.
[[noreturn]] void FailAt(const Origin& origin, const std::string& what);

// Reads a profile file; throws ProfileError unless the whole file (and what it includes) is valid.
Profile LoadProfile(const std::filesystem::path& file);
// Parses profile text; `source_name` names it in errors and anchors relative paths (include,
// smbios dump) at its folder.
Profile ParseProfile(std::string_view toml_text, std::string source_name);
// Applies profile text on top of `profile`, as a profile that includes it would (no include of
// its own); `folder` anchors its relative paths. Throws ProfileError, and `profile` is then
// partly changed.
void ApplyProfileText(Profile& profile, std::string_view toml_text, const std::string& source_name,
                      const std::filesystem::path& folder = {});
// The built-in default notebook: the text of profiles/default.toml, embedded at build time.
const char* DefaultProfileText();
Profile DefaultProfile();

}  // namespace profile
