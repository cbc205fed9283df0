// The simulated firmware: boot and runtime services with UEFI semantics behind the service
// tables the driver is given, the protocol fakes that the driver calls, and a record of what
// happened for the boot report. One Firmware is current at a time; the EFIAPI service functions
// in the tables act on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firmware/acpi_tables.h"
#include "firmware/boot_script.h"
#include "firmware/device_handles.h"
#include "firmware/driver_calls.h"
#include "firmware/events.h"
#include "firmware/faults.h"
#include "firmware/legacy_region.h"
#include "firmware/variable_names.h"
#include "firmware/platform_record.h"
#include "firmware/pool.h"
#include "firmware/protocol_database.h"
#include "firmware/smbios_store.h"
#include "firmware/smbus_controller.h"
#include "firmware/variable_store.h"
#include "platform/efi_tables.h"
#include "profile/profile.h"

namespace sim {

struct VariableWrite {
  std::u16string name;
  EFI_GUID guid;
  uint32_t attributes;
  std::vector<uint8_t> data;
  EFI_STATUS status;
  const void* caller;
  uint64_t time_ns = 0;  // machine time of the call
};

// One LocateHandleBuffer or LocateHandle search.
struct HandleSearch {
  EFI_GUID guid;
  size_t found;
  uint64_t time_ns;
};

// A service slot the firmware fills but does not offer; it answers EFI_UNSUPPORTED.
struct UnsupportedCall {
  const void* caller;
};

class Firmware {
 public:
  // Builds the firmware for the profile (faults, SMBIOS structures, HOB list) around the given
  // variable store, and makes itself Current(). Throws std::invalid_argument for a profile whose
  // SMBIOS structures or HOBs are malformed.
  Firmware(const profile::Profile& profile, VariableStore variables);
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  static Firmware* Current();

  EFI_SYSTEM_TABLE* SystemTable() { return &system_table_; }
  EFI_HANDLE ImageHandle() { return image_handle_; }

  // Host-side moments. Each runs every notify function that becomes due, highest TPL first.
  EFI_HANDLE InstallProtocol(const EFI_GUID& guid, void* interface);  // on a new handle
  void UninstallProtocol(EFI_HANDLE handle, const EFI_GUID& guid, void* interface);
  // A protocol of the profile by kind: "smbios", "boot-script-save", "s3-save-state",
  // "acpi-ready", "acpi-support", "platform-data", "smbus", "platform-record", "marker" (the
  // profile's GUID, null interface), or a kind registered with RegisterProtocolKind. A nonzero GUID
  // in the profile replaces the kind's own GUID. Throws std::invalid_argument for an unknown kind.
  EFI_HANDLE InstallProfileProtocol(const profile::ProtocolInstall& p);
  void SignalReadyToBoot();  // the ready-to-boot group, with the events of type 0x203
  void SignalLegacyBoot();   // the legacy-boot group, with the events of type 0x204
  // Starts the image: calls its entry point with the image handle and the system table.
  EFI_STATUS StartImage(EFI_IMAGE_ENTRY_POINT entry);

  // Further protocol fakes plug in here: a kind, its GUID and the interface to install.
  void RegisterProtocolKind(const std::string& kind, const EFI_GUID& guid,
                            std::function<void*()> interface);
  // Offers the kind "legacy-region": a legacy-region protocol over the machine's E and F
  // segments (the machine must outlive the firmware).
  void AttachLegacySegments(LegacySegments& segments);
  const LegacyRegion* legacy_region() const { return legacy_region_.get(); }
  // A host-side configuration table (ACPI tables and the like); null removes it.
  EFI_STATUS InstallConfigurationTable(const EFI_GUID& guid, void* table);
  // Stall calls this with the microseconds asked for (the boot runner advances the machine).
  void SetStallHook(std::function<void(UINTN microseconds)> hook) { stall_hook_ = std::move(hook); }
  // The machine's clock, for the time stamps of the records below (0 without one).
  void SetClock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }
  uint64_t Now() const { return clock_ ? clock_() : 0; }
  uint64_t stalled_microseconds() const { return stalled_us_; }

  // What happened, for the report.
  VariableStore& variables() { return variables_; }
  const std::vector<VariableWrite>& variable_writes() const { return variable_writes_; }
  std::vector<PoolBlock> OutstandingPool() const { return pool_.Outstanding(); }
  const std::vector<BadFree>& bad_frees() const { return pool_.bad_frees(); }
  const std::vector<EventInfo>& events() const { return events_.events(); }
  // Every call the firmware made into the driver: the entry point and each notify function.
  const std::vector<DriverCall>& driver_calls() const { return driver_calls_.calls(); }
  DriverCallLog& driver_call_log() { return driver_calls_; }
  const std::vector<TplMisuse>& tpl_misuse() const { return events_.tpl_misuse(); }
  const std::vector<ScriptEntry>& s3_script() const { return boot_script_.entries(); }
  const std::vector<ScriptEntry>& s3_script_refused() const { return boot_script_.refused(); }
  const std::vector<UnsupportedCall>& unsupported_calls() const { return unsupported_calls_; }
  const std::vector<HandleSearch>& handle_searches() const { return handle_searches_; }
  // When each ready-to-boot signal began.
  const std::vector<uint64_t>& ready_to_boot_times() const { return ready_to_boot_times_; }
  void NoteHandleSearch(const EFI_GUID* guid, size_t found);
  SmbiosStore& smbios() { return smbios_; }
  const SmbusController& smbus() const { return smbus_; }
  const DeviceHandles& devices() const { return devices_; }
  const PlatformRecordProvider& platform_record() const { return platform_record_; }
  AcpiTables& acpi() { return *acpi_; }
  Faults& faults() { return faults_; }

  // The parts, for the service functions and for further fakes.
  Pool& pool() { return pool_; }
  EventSystem& event_system() { return events_; }
  ProtocolDatabase& protocols() { return protocols_; }
  const ProtocolDatabase& protocols() const { return protocols_; }
  // A protocol by the name profiles give it ("smbus", "acpi-support", ...), else its GUID's text.
  std::string ProtocolName(const EFI_GUID& guid) const;
  BootScriptRecorder& boot_script() { return boot_script_; }
  void* hob_list() const { return hob_list_; }

  // Used by the service functions.
  EFI_STATUS SetVariableService(const CHAR16* name, const EFI_GUID* guid, UINT32 attrs, UINTN size,
                                const VOID* data, const void* caller);
  EFI_STATUS InstallConfigurationTableService(const EFI_GUID* guid, VOID* table);
  void Stall(UINTN microseconds);
  void NoteUnsupportedCall(const void* caller) { unsupported_calls_.push_back({caller}); }

 private:
  struct ProtocolKind {
    EFI_GUID guid;
    std::function<void*()> interface;
  };
  struct LoadedImage {
    UINT32 Revision;
    EFI_HANDLE ParentHandle;
    EFI_SYSTEM_TABLE* SystemTable;
    EFI_HANDLE DeviceHandle;
    VOID* FilePath;
    VOID* Reserved;
    UINT32 LoadOptionsSize;
    VOID* LoadOptions;
    VOID* ImageBase;
    UINT64 ImageSize;
    EFI_MEMORY_TYPE ImageCodeType;
    EFI_MEMORY_TYPE ImageDataType;
    VOID* Unload;
  };

  void BuildTables();
  void UpdateSystemTable();
  void RegisterBuiltInKinds();

  profile::FirmwareRules rules_;
  Faults faults_;
  Pool pool_;
  DriverCallLog driver_calls_;
  EventSystem events_;
  ProtocolDatabase protocols_;
  VariableStore variables_;
  SmbiosStore smbios_;
  std::unique_ptr<LegacyRegion> legacy_region_;
  BootScriptRecorder boot_script_;
  SmbusController smbus_;
  DeviceHandles devices_;
  PlatformRecordProvider platform_record_;
  std::unique_ptr<AcpiTables> acpi_;  // in the pool's low arena, so released before it
  std::vector<VariableWrite> variable_writes_;
  std::vector<UnsupportedCall> unsupported_calls_;
  std::map<std::string, ProtocolKind> kinds_;
  std::vector<EFI_CONFIGURATION_TABLE> config_tables_;
  std::function<void(UINTN)> stall_hook_;
  std::function<uint64_t()> clock_;
  std::vector<HandleSearch> handle_searches_;
  std::vector<uint64_t> ready_to_boot_times_;
  uint64_t stalled_us_ = 0;
  void* hob_list_ = nullptr;

  EFI_SYSTEM_TABLE system_table_{};
  EFI_BOOT_SERVICES boot_services_{};
  EFI_RUNTIME_SERVICES runtime_services_{};
  LoadedImage loaded_image_{};
  EFI_HANDLE image_handle_ = nullptr;
};

// The service tables, filled with the EFIAPI functions that act on Firmware::Current().
EFI_BOOT_SERVICES MakeBootServices();
EFI_RUNTIME_SERVICES MakeRuntimeServices();
// Table header CRC: CRC-32 of the first HeaderSize bytes with the CRC field taken as zero.
void SealTableHeader(EFI_TABLE_HEADER* header);

}  // namespace sim
