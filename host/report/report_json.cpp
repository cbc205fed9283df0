#include "report/report_json.h"

#include "decode/status_names.h"

namespace sim {
namespace {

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
  rapidjson::StringBuffer buffer;
  JsonOut out(buffer);
  WriteReport(record, options, out, key);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ReportJson(const BootRecord& record, const JsonOptions& options, unsigned indent) {
  rapidjson::StringBuffer buffer;
  JsonOut out(buffer);
  WriteReport(record, options, out);
  if (indent == 0) return std::string(buffer.GetString(), buffer.GetSize());
  std::string text;
  const std::string margin(indent, ' ');
  text.reserve(buffer.GetSize() * 11 / 10);
  for (const char* p = buffer.GetString(); *p != 0; ++p) {
    text += *p;
    if (*p == '\n') text += margin;
  }
  return text;
}

}  // namespace sim
