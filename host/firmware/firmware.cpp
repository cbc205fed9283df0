/*
 * Assembles the firmware from its parts and hands the driver a system table that leads to them.
 * The constructor builds the tables, publishes the HOB list and the loaded image, installs the
 * device handles and makes the object current. Protocol kinds are registered by name with a
 * function that supplies the interface, and are installed later, when InstallProfileProtocol asks
 * for them. Installing a protocol or signalling a boot group runs the notify functions that are
 * due before it returns. Variable writes, handle searches and stall time are recorded on the way
 * for the report.
 */
#include "firmware/firmware.h"

#include <stdexcept>

#include "firmware/guid.h"
#include "profile/byte_values.h"
#include "firmware/hob_list.h"
#include "platform/efi_guids.h"

namespace sim {

namespace {

Firmware* g_current = nullptr;

constexpr EFI_GUID kLoadedImageProtocolGuid = {
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
constexpr EFI_GUID kZeroGuid = {};

char16_t kFirmwareVendor[] = u"Simulated Platform Firmware";

}  // namespace

Firmware* Firmware::Current() {
  return g_current;
}

// Members are built in the order the class declares them, so faults_ precedes pool_, and pool_
// precedes acpi_, which takes its low arena. clock_ comes after driver_calls_, so the lambda given
// to the log must not run until construction has passed it.
Firmware::Firmware(const profile::Profile& profile, VariableStore variables)
    : rules_(profile.firmware),
      faults_(profile.faults),
      pool_(faults_),
      driver_calls_([this] { return Now(); }),
      events_(faults_, driver_calls_),
      protocols_(events_),
      variables_(std::move(variables)),
      smbios_(profile.smbios_structures),
      smbus_(profile.spd),
      devices_(profile.usb_devices, profile.disks),
      platform_record_(profile.platform_record),
      acpi_(std::make_unique<AcpiTables>(profile.acpi, pool_.low_arena())) {
  BuildTables();
  hob_list_ = PlaceHobList(profile.hobs, profile.hob_list_end, pool_.low_arena());
  InstallConfigurationTable(gEfiHobListGuid, hob_list_);
  loaded_image_.Revision = 0x1000;
  loaded_image_.SystemTable = &system_table_;
  loaded_image_.ImageCodeType = EfiBootServicesCode;
  loaded_image_.ImageDataType = EfiBootServicesData;
  protocols_.Install(&image_handle_, kLoadedImageProtocolGuid, &loaded_image_);
  RegisterBuiltInKinds();
  devices_.InstallAll(protocols_);
  // Bus time goes to the stall hook directly, so it is passed on but not added to stalled_us_. The
  // hook is looked up at the time of the call, which lets SetStallHook come after construction.
  smbus_.SetTimeHook([this](uint64_t us) {
    if (stall_hook_) stall_hook_(us);
  });
  smbus_.SetClock([this] { return Now(); });
  devices_.SetClock([this] { return Now(); });
  g_current = this;
}

Firmware::~Firmware() {
  // A newer Firmware may have become current; its pointer must survive this one.
  if (g_current == this) {
    g_current = nullptr;
  }
}

void Firmware::BuildTables() {
  boot_services_ = MakeBootServices();
  runtime_services_ = MakeRuntimeServices();
  system_table_.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  // UEFI packs the major revision in the high half and the minor, in tenths, below it: 2.7 is
  // 0x00020046.
  system_table_.Hdr.Revision = (2 << 16) | 70;
  system_table_.Hdr.HeaderSize = sizeof system_table_;
  system_table_.FirmwareVendor = kFirmwareVendor;
  system_table_.FirmwareRevision = 0x00010000;
  system_table_.BootServices = &boot_services_;
  system_table_.RuntimeServices = &runtime_services_;
  UpdateSystemTable();
}

// Must follow each change to config_tables_: growth can move the array, and the checksum covers
// the count and the pointer, so sealing comes last.
void Firmware::UpdateSystemTable() {
  system_table_.NumberOfTableEntries = config_tables_.size();
  system_table_.ConfigurationTable = config_tables_.empty() ? nullptr : config_tables_.data();
  SealTableHeader(&system_table_.Hdr);
}

void Firmware::RegisterBuiltInKinds() {
  RegisterProtocolKind("smbios", gEfiSmbiosProtocolGuid, [this] { return smbios_.protocol(); });
  RegisterProtocolKind("boot-script-save", gEfiBootScriptSaveProtocolGuid,
                       [this] { return boot_script_.boot_script_save(); });
  RegisterProtocolKind("s3-save-state", kS3SaveStateProtocolGuid,
                       [this] { return boot_script_.s3_save_state(); });
  RegisterProtocolKind("acpi-ready", gAcpiReadyProtocolGuid, [] { return nullptr; });
  RegisterProtocolKind("smbus", gEfiSmbusHcProtocolGuid, [this] { return smbus_.protocol(); });
  RegisterProtocolKind("platform-record", gPlatformRecordProtocolGuid,
                       [this] { return platform_record_.protocol(); });
  RegisterProtocolKind("acpi-support", gEfiAcpiSupportProtocolGuid,
                       [this] { return acpi_->support_protocol(); });
  RegisterProtocolKind("platform-data", gPlatformDataProtocolGuid,
                       [this] { return acpi_->platform_data_protocol(); });
  // The zero GUID means the profile has to give one; InstallProfileProtocol throws otherwise.
  RegisterProtocolKind("marker", kZeroGuid, [] { return nullptr; });
}

std::string Firmware::ProtocolName(const EFI_GUID& guid) const {
  // A marker's own GUID is zero, so without the name test a zero GUID would be reported as a
  // marker.
  for (const auto& [name, kind] : kinds_) {
    if (SameGuid(kind.guid, guid) && name != "marker") return name;
  }
  for (const profile::GuidAlias& alias : profile::MarkerGuidAliases()) {
    if (SameGuid(*alias.guid, guid)) return alias.name;
  }
  return GuidText(guid);
}

void Firmware::AttachLegacySegments(LegacySegments& segments) {
  // This call is what registers the kind; a profile request made before it throws as unknown.
  legacy_region_ = std::make_unique<LegacyRegion>(segments, rules_.legacy_lock);
  RegisterProtocolKind("legacy-region", gEfiLegacyRegionProtocolGuid,
                       [this] { return legacy_region_->protocol(); });
}

void Firmware::RegisterProtocolKind(const std::string& kind, const EFI_GUID& guid,
                                    std::function<void*()> interface) {
  // Registering a kind again replaces its GUID and interface.
  kinds_[kind] = ProtocolKind{guid, std::move(interface)};
}

EFI_HANDLE Firmware::InstallProtocol(const EFI_GUID& guid, void* interface) {
  EFI_HANDLE handle = nullptr;
  protocols_.Install(&handle, guid, interface);  // a new handle cannot refuse
  events_.DispatchPending();
  return handle;
}

void Firmware::UninstallProtocol(EFI_HANDLE handle, const EFI_GUID& guid, void* interface) {
  if (EFI_ERROR(protocols_.Uninstall(handle, guid, interface))) {
    throw std::invalid_argument("no protocol " + GuidText(guid) +
                                " with that interface on the handle");
  }
}

EFI_HANDLE Firmware::InstallProfileProtocol(const profile::ProtocolInstall& p) {
  auto it = kinds_.find(p.kind);
  if (it == kinds_.end()) {
    throw std::invalid_argument("unknown protocol kind \"" + p.kind + "\"");
  }
  EFI_GUID guid = SameGuid(p.guid, kZeroGuid) ? it->second.guid : p.guid;
  if (SameGuid(guid, kZeroGuid)) {
    throw std::invalid_argument("protocol kind \"" + p.kind + "\" needs a GUID");
  }
  return InstallProtocol(guid, it->second.interface());
}

void Firmware::SignalReadyToBoot() {
  ready_to_boot_times_.push_back(Now());
  events_.SignalGroup(gEfiEventReadyToBootGuid);
}

void Firmware::SignalLegacyBoot() {
  events_.SignalGroup(gEfiEventLegacyBootGuid);
}

EFI_STATUS Firmware::StartImage(EFI_IMAGE_ENTRY_POINT entry) {
  // The entry runs at the current TPL, and its status leaves through the capture because Run
  // returns nothing.
  EFI_STATUS status = EFI_NOT_READY;
  driver_calls_.Run(DriverCall::kEntryPoint, reinterpret_cast<const void*>(entry),
                    events_.current_tpl(), [&] { status = entry(image_handle_, &system_table_); });
  return status;
}

EFI_STATUS Firmware::InstallConfigurationTable(const EFI_GUID& guid, void* table) {
  for (auto it = config_tables_.begin(); it != config_tables_.end(); ++it) {
    if (SameGuid(it->VendorGuid, guid)) {
      if (table == nullptr) {
        // Erasing invalidates the iterator, so the function has to return before the loop
        // advances.
        config_tables_.erase(it);
      } else {
        it->VendorTable = table;
      }
      UpdateSystemTable();
      return EFI_SUCCESS;
    }
  }
  if (table == nullptr) {
    return EFI_NOT_FOUND;
  }
  config_tables_.push_back(EFI_CONFIGURATION_TABLE{guid, table});
  UpdateSystemTable();
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::InstallConfigurationTableService(const EFI_GUID* guid, VOID* table) {
  if (guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return InstallConfigurationTable(*guid, table);
}

EFI_STATUS Firmware::SetVariableService(const CHAR16* name, const EFI_GUID* guid, UINT32 attrs,
                                        UINTN size, const VOID* data, const void* caller) {
  // Refused before anything is recorded or counted as a call for fault injection.
  if (name == nullptr || guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  VariableWrite write{name, *guid, attrs, {}, EFI_SUCCESS, caller, Now()};
  // An oversized request is logged without its bytes, though its size is still what the store is
  // given.
  if (data != nullptr && size <= VariableStore::kMaxVariableSize) {
    auto* bytes = static_cast<const uint8_t*>(data);
    write.data.assign(bytes, bytes + size);
  }
  // The fault comes first, so a call with a refused name also counts toward the Nth, and an
  // injected failure leaves the store untouched.
  if (faults_.Hit(Faults::kSetVariable)) {
    write.status = EFI_DEVICE_ERROR;
  } else if (!AcceptsVariableName(rules_, write.name, *guid)) {
    write.status = EFI_INVALID_PARAMETER;
  } else {
    write.status = variables_.Set(write.name, *guid, attrs, size, data);
  }
  variable_writes_.push_back(write);
  return write.status;
}

void Firmware::NoteHandleSearch(const EFI_GUID* guid, size_t found) {
  constexpr size_t kMaxSearchesKept = 4096;
  // Searches beyond the limit are dropped, so the report sees the earliest 4096.
  if (handle_searches_.size() < kMaxSearchesKept) {
    handle_searches_.push_back({guid != nullptr ? *guid : EFI_GUID{}, found, Now()});
  }
}

void Firmware::Stall(UINTN microseconds) {
  // Summed whether or not a hook is set.
  stalled_us_ += microseconds;
  if (stall_hook_) {
    stall_hook_(microseconds);
  }
}

}  // namespace sim
