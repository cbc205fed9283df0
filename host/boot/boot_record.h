// Everything one boot showed: what the firmware dispatched, what the driver wrote and where it
// spent its time, as plain data taken from the firmware, the machine and the trace once the boot
// has ended. Every view of a boot (the JSON and text reports, the timeline, the dumps, diff and
// sweeps) is built from this record alone; none of them looks at the firmware or the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boot/hex_text.h"
#include "boot/hook_trace.h"
#include "boot/smbios_update_log.h"
#include "firmware/boot_script.h"
#include "firmware/smbios_store.h"
#include "machine/embedded_controller.h"
#include "machine/legacy_ports.h"
#include "machine/legacy_segments.h"
#include "machine/machine.h"
#include "machine/port_trace.h"
#include "machine/smart_battery.h"
#include "platform/efi_base.h"

namespace sim {

using Bytes = std::vector<uint8_t>;

struct EventRecord {
  uint32_t type = 0;
  uint64_t tpl = 0;
  std::string created_by;
  std::optional<std::string> notify;
  std::optional<EFI_GUID> group;
  uint64_t signalled = 0;
  uint64_t dispatched = 0;
  bool closed = false;
};

struct VariableRecord {
  std::string name;  // UCS-2 narrowed; characters above 0x7F as '?'
  EFI_GUID guid{};
  uint32_t attributes = 0;
  Bytes data;
  std::string by;         // the writer (written variables)
  EFI_STATUS status = 0;  // written variables
  uint64_t time_ns = 0;   // written variables
};

struct PoolRecord {
  uint64_t address = 0;
  std::string owner;
  uint64_t size = 0;
  std::string type;  // the memory type's name
};

struct BadFreeRecord {
  uint64_t address = 0;
  std::string by;
};

struct CmosChange {
  uint8_t index = 0;
  uint8_t before = 0;
  uint8_t after = 0;
};

struct PciAccess {
  bool write = false;
  uint32_t address = 0;  // the 0xCF8 value
  uint8_t register_offset = 0;
  uint32_t value = 0;
  uint8_t width = 1;
};

struct PortIoRecord {
  uint64_t accesses = 0;
  std::vector<PortCount> ports;
  uint64_t records_dropped = 0;
};

struct EcRecord {
  uint16_t command_port = 0;
  uint16_t data_port = 0;
  bool present = false;
  Bytes ram;
  uint64_t transaction_count = 0;
  std::vector<EcTransaction> transactions;
};

struct BatteryModel {
  bool present = false;
  uint16_t serial_number = 0;
  uint16_t manufacture_date = 0;
  std::string manufacturer;
  std::string device_name;
  std::string chemistry;
  std::vector<BatteryRequest> requests;
};

struct StrapRecord {
  uint8_t levels = 0;
  bool bit0_clear = false;
  bool bit1_not_bit2 = false;
  bool bit2_not_bit1 = false;
  bool bit1_equal_bit2 = false;
  bool bit3_set = false;
  bool bit4_set = false;
  uint32_t board_subsystem_id = 0;
};

// One field of an SMBIOS structure the driver changed: its value before and after, as the report
// shows it (a string field's text or its bytes in hex; none when absent).
struct FieldChange {
  std::string field;
  bool text = false;  // a string field (else bytes in hex)
  std::optional<std::string> before;
  std::optional<std::string> after;
};

struct StructureChange {
  size_t position = 0;
  uint8_t type = 0;
  uint16_t handle = 0;
  size_t size_before = 0;
  size_t size_after = 0;
  std::vector<FieldChange> changes;
};

struct BatteryVariable {
  bool stored = false;   // "VarBatInfo" is in the store after the boot
  bool rebuilt = false;  // the driver wrote it in this boot
  bool decoded = false;  // it is long enough to decode
  std::string serial_date_text, manufacturer, device_name, chemistry, specification;
  uint16_t design_capacity_mah = 0, design_voltage_mv = 0, serial_number = 0, manufacture_date = 0;
};

struct LegacyRegionCallRecord {
  std::string call;
  uint32_t start = 0;
  uint32_t length = 0;
  EFI_STATUS status = 0;
};

struct LegacyAreaRecord {
  bool e_segment_locked = false;
  bool f_segment_locked = false;
  bool id_area_locked = false;
  Bytes top;  // the 64 bytes at 0xFFFC0
  std::vector<LegacyRegionCallRecord> protocol_calls;
  uint64_t refused_write_count = 0;
  std::vector<BlockedWrite> refused_writes;
};

struct DsdtRecord {
  uint64_t address = 0;
  Bytes before;  // as the firmware core built it
  Bytes after;   // after the boot, the same length
};

struct DigestItem {
  std::string name;
  Bytes bytes;
};

struct FacsRecord {
  uint64_t address = 0;
  uint32_t signature_before = 0;
  uint32_t signature_after = 0;
  Bytes bytes;  // the table's first 64 bytes after the boot
};

struct AcpiRecord {
  std::optional<uint32_t> gnvs_ptr;  // what "GNVS_PTR" holds, when it is 4 bytes long
  std::optional<Bytes> nvs_area;  // the area at that address, when a live ACPI NVS block holds it
  std::optional<DsdtRecord> dsdt;
  std::optional<std::vector<DigestItem>> digest;  // the digest the driver's inputs give
  std::vector<FacsRecord> facs;
  uint64_t get_acpi_table_calls = 0;
};

struct Detections {
  uint64_t usb_searches = 0;
  uint64_t wlan_pci_reads = 0;
  uint64_t descriptor_reads = 0;
  std::string wlan, bluetooth, combo_bluetooth, wimax, aux_usb;
};

struct RecordFields {
  Bytes disk_serial;
  std::string battery_string;
  std::string system_string;
};

struct SystemConfigRecord {
  RecordFields msyscfg;
  std::optional<RecordFields> syscfg;  // none: no stored "SysCfg"
  bool disk_serial_equal = false, battery_string_equal = false, system_string_equal = false;
  std::optional<Bytes> optvar_written;
};

// What one ready-to-boot signal did.
struct ReadyToBootSignal {
  Detections detections;
  std::vector<std::string> ec_writes;
  std::vector<IndexedWrite> chipset_pairs;
  std::optional<SystemConfigRecord> system_config;
};

struct ReadyToBootRecord {
  std::vector<ReadyToBootSignal> signals;
  uint8_t presence_wlan = 0, presence_bluetooth = 0, presence_combo_bluetooth = 0,
          presence_wimax = 0, presence_aux_usb = 0;
  uint32_t cmos_marker = 0;
  std::optional<Bytes> optvar;
};

struct NvsRecord {
  uint32_t address = 0;
  Bytes area;
};

struct SpdRecord {
  uint64_t reads = 0;
  std::string outcome;
  std::optional<uint64_t> memory_type;
};

struct HaltRecord {
  uint8_t ec_6a = 0;
  std::optional<std::string> moment;
  std::optional<std::string> in;
};

// A protocol the driver asked to be told of (RegisterProtocolNotify), and whether it came.
struct ProtocolWait {
  std::string protocol;  // its name in profiles, or its GUID
  std::string notify;    // the driver's function to run when it comes
  bool came = false;
};

// An injected failure that happened: the kind of call and which one of them failed.
struct FaultFired {
  std::string kind;  // "allocation", "set-variable", "create-event", "protocol-call"
  uint32_t call = 0;
};

struct BootRecord {
  std::string machine;
  std::string profile;
  int boot = 0;
  EFI_STATUS entry_status = 0;
  bool halted = false;
  uint64_t sim_ns = 0;   // simulated firmware time the driver spent
  uint64_t host_ns = 0;  // host time of the boot itself
  bool full = true;      // false: only the fields above (sweeps that read an inspector)

  std::vector<TraceRecord> calls;  // callbacks and hooks in order
  std::vector<MomentSpan> moments;
  std::vector<EventRecord> events;
  std::vector<VariableRecord> variable_writes;
  std::vector<VariableRecord> variable_store;
  std::vector<SmbiosStructure> smbios;
  SmbiosStore::EntryPointForm smbios_entry_point;  // the form a dump of the table takes
  std::vector<ScriptEntry> s3_script;
  std::vector<ScriptEntry> s3_script_refused;
  std::vector<PoolRecord> leaks;
  std::vector<PoolRecord> pool_kept;
  std::vector<BadFreeRecord> bad_frees;
  std::vector<CmosChange> cmos;
  Bytes cmos_image;  // both banks after the boot
  std::vector<PciAccess> pci;
  std::vector<SwSmi> sw_smi;
  PortIoRecord port_io;
  EcRecord ec;
  BatteryModel battery;
  StrapRecord straps;
  std::vector<SmbiosUpdateCall> smbios_updates;
  std::vector<StructureChange> smbios_changes;
  std::vector<SmbiosWrite> smbios_writes;
  BatteryVariable battery_record;
  LegacyAreaRecord legacy_area;
  AcpiRecord acpi;
  std::optional<NvsRecord> nvs;
  ReadyToBootRecord ready_to_boot;
  SpdRecord spd;
  std::optional<HaltRecord> halt;
  std::vector<DelaySpan> delays;
  std::vector<FaultFired> faults_fired;
  std::vector<ProtocolWait> protocol_waits;
  uint64_t unsupported_calls = 0;  // calls of services this firmware does not provide
};

// The strings of an SMBIOS structure, as the report shows them.
std::vector<std::string> SmbiosStrings(const SmbiosStructure& s);

}  // namespace sim
