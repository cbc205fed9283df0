#include "report/report_json.h"

#include "decode/status_names.h"

namespace sim {
namespace {

// Room for a whole report of a usual boot (the default one is about 90 KB, and 120 KiB stays
// below the allocator's default threshold for a mapping of its own), so that the text
// grows in place.
constexpr size_t kReportReserve = 120 * 1024;

struct Section {
  const char* key;
  SectionWriter write;
  bool (*shown)(const BootRecord& r);
};

bool Always(const BootRecord&) {
  return true;
}
bool WhenHalted(const BootRecord& r) {
  return r.halt.has_value();
}

// Every section after the boot's own fields, in the order of their keys.
constexpr Section kSections[] = {
    {"acpi", AcpiJson, Always},
    {"bad_frees", BadFreesJson, Always},
    {"battery", BatteryJson, Always},
    {"battery_record", BatteryRecordJson, Always},
    {"boot", nullptr, Always},
    {"cmos", CmosJson, Always},
    {"ec", EcJson, Always},
    {"entry_status", nullptr, Always},
    {"events", EventsJson, Always},
    {"halt", HaltJson, WhenHalted},
    {"halted", nullptr, Always},
    {"hooks", HooksJson, Always},
    {"leaks", LeaksJson, Always},
    {"legacy_area", LegacyAreaJson, Always},
    {"machine", nullptr, Always},
    {"nvs", NvsJson, Always},
    {"pci", PciJson, Always},
    {"pool_kept", PoolKeptJson, Always},
    {"port_io", PortIoJson, Always},
    {"profile", nullptr, Always},
    {"ready_to_boot", ReadyToBootJson, Always},
    {"s3_script", S3ScriptJson, Always},
    {"s3_script_refused", S3ScriptRefusedJson, Always},
    {"smbios", SmbiosJson, Always},
    {"smbios_changes", SmbiosChangesJson, Always},
    {"smbios_updates", SmbiosUpdatesJson, Always},
    {"smbios_writes", SmbiosWritesJson, Always},
    {"spd", SpdJson, Always},
    {"straps", StrapsJson, Always},
    {"sw_smi", SwSmiJson, Always},
    {"time_us", nullptr, Always},
    {"timing", nullptr, Always},
    {"variable_store", VariableStoreJson, Always},
    {"variables", VariablesJson, Always},
};

// The fields of the boot itself, the only ones a short record (a sweep's) has.
void BootField(const BootRecord& r, const std::string& key, JsonOut& out) {
  if (key == "boot") {
    out.Value(r.boot);
  } else if (key == "entry_status") {
    out.Value(StatusText(r.entry_status));
  } else if (key == "halted") {
    out.Value(r.halted);
  } else if (key == "machine") {
    out.Value(r.machine);
  } else if (key == "profile") {
    out.Value(r.profile);
  } else if (key == "time_us") {
    out.Value(r.sim_ns / 1000);
  }
}

void WriteReport(const BootRecord& r, const JsonOptions& options, JsonOut& out,
                 std::string_view only = {}) {
  out.BeginObject();
  for (const Section& s : kSections) {
    const std::string key = s.key;
    if (!only.empty() && key != only) continue;
    const bool own = s.write == nullptr && key != "timing";
    if (!r.full && !(own && key != "boot" && key != "machine" && key != "profile")) continue;
    if (!s.shown(r)) continue;
    out.Key(s.key);
    if (key == "timing") {
      TimingJson(r, out, options);
    } else if (own) {
      BootField(r, key, out);
    } else {
      s.write(r, out);
    }
  }
  out.EndObject();
}

}  // namespace

std::string StatusText(EFI_STATUS status) {
  return decode::StatusText(status);
}

std::string ReportSectionJson(const BootRecord& record, std::string_view key,
                              const JsonOptions& options) {
  std::string text;
  {
    JsonOut out(text);
    WriteReport(record, options, out, key);
  }
  return text;
}

std::string ReportJson(const BootRecord& record, const JsonOptions& options, unsigned indent) {
  std::string text;
  text.reserve(kReportReserve);
  {
    JsonOut out(text, indent);
    WriteReport(record, options, out);
  }
  return text;
}

}  // namespace sim
