// The report's sections on the boot-time tasks: the NVS fields the ready-to-boot work fills,
// what each ready-to-boot signal did, the SPD check and, when the boot halted, where.
#include <algorithm>

#include "decode/nvs_fields.h"
#include "report/json_out.h"

namespace sim {
namespace {

// Writes the ready-to-boot, NVS, SPD and halt parts of the boot record as JSON. The four functions
// outside the unnamed namespace each write exactly one value, to follow a key the caller has
// written. ReadyToBootJson hands each signal to SignalJson, which passes its configuration record
// to SystemConfigJson, and that one uses this function for both sets of fields. JsonOut does not
// sort, so the statements themselves must keep an object's keys in alphabetical order.
void RecordFieldsJson(const RecordFields& f, JsonOut& out) {
  out.BeginObject();
  out.Add("battery_string", f.battery_string)
      .Add("disk_serial", Hex(f.disk_serial))
      .Add("system_string", f.system_string);
  out.EndObject();
}

// Without a record the result is {}, so the member stays in place for every signal.
void SystemConfigJson(const std::optional<SystemConfigRecord>& config, JsonOut& out) {
  out.BeginObject();
  if (config) {
    out.Key("equal");
    out.BeginObject();
    out.Add("battery_string", config->battery_string_equal)
        .Add("disk_serial", config->disk_serial_equal)
        .Add("system_string", config->system_string_equal);
    out.EndObject();
    out.Key("msyscfg");
    RecordFieldsJson(config->msyscfg, out);
    out.Key("optvar_written");
    // The value is a hex string when a write was recorded and the boolean false when not, so a
    // reader must accept both types.
    if (config->optvar_written) {
      out.Value(Hex(*config->optvar_written));
    } else {
      out.Value(false);
    }
    out.Key("syscfg");
    if (config->syscfg) {
      RecordFieldsJson(*config->syscfg, out);
    } else {
      out.Value("none");
    }
  }
  out.EndObject();
}

void SignalJson(const ReadyToBootSignal& s, JsonOut& out) {
  out.BeginObject();
  out.Key("chipset_pairs");
  out.BeginArray();
  for (const IndexedWrite& w : s.chipset_pairs)
    out.Value(HexByte(w.index) + "=" + HexByte(w.value));
  out.EndArray();
  const Detections& d = s.detections;
  out.Key("detections");
  out.BeginObject();
  out.Add("aux_usb", d.aux_usb)
      .Add("bluetooth", d.bluetooth)
      .Add("combo_bluetooth", d.combo_bluetooth)
      .Add("descriptor_reads", d.descriptor_reads)
      .Add("usb_searches", d.usb_searches)
      .Add("wimax", d.wimax)
      .Add("wlan", d.wlan)
      .Add("wlan_pci_reads", d.wlan_pci_reads);
  out.EndObject();
  out.Key("ec_writes").Strings(s.ec_writes);
  out.Key("system_config");
  SystemConfigJson(s.system_config, out);
  out.EndObject();
}

}  // namespace

// The fields by name, in the order of their names.
void NvsJson(const BootRecord& r, JsonOut& out) {
  // The caller's key is already out, so a value must follow even when there is no NVS area.
  if (!r.nvs) {
    out.Null();
    return;
  }
  // The pointers are used after the loop below has ended, so the table behind NvsFields() must
  // outlive it.
  std::vector<const decode::NvsField*> fields;
  for (const decode::NvsField& f : decode::NvsFields()) fields.push_back(&f);
  std::sort(fields.begin(), fields.end(), [](const decode::NvsField* a, const decode::NvsField* b) {
    // Compares the characters; comparing the bare name pointers would order the fields by address.
    return std::string_view(a->name) < std::string_view(b->name);
  });
  out.BeginObject();
  out.Add("address", HexByte(r.nvs->address, 8)).Key("fields");
  out.BeginObject();
  for (const decode::NvsField* f : fields) {
    const std::span<const uint8_t> bytes = decode::NvsFieldBytes(*f, r.nvs->area);
    // Skipping must come before Key(), since a key without a value would spoil the JSON.
    if (bytes.empty()) continue;
    out.Key(f->name);
    const std::optional<uint64_t> number = decode::NvsFieldNumber(*f, r.nvs->area);
    // Two hex digits for each byte of width: a 4-byte number asks for 8 digits. A field with no
    // number shows its bytes.
    out.Value(number ? HexByte(*number, static_cast<int>(f->width) * 2)
                     : Hex(bytes.data(), bytes.size()));
  }
  out.EndObject();
  out.EndObject();
}

void ReadyToBootJson(const BootRecord& r, JsonOut& out) {
  const ReadyToBootRecord& rtb = r.ready_to_boot;
  out.BeginObject();
  out.Add("cmos_marker", HexByte(rtb.cmos_marker, 8)).Key("cmos_presence");
  out.BeginObject();
  out.Add("aux_usb", rtb.presence_aux_usb)
      .Add("bluetooth", rtb.presence_bluetooth)
      .Add("combo_bluetooth", rtb.presence_combo_bluetooth)
      .Add("wimax", rtb.presence_wimax)
      .Add("wlan", rtb.presence_wlan);
  out.EndObject();
  // Left out when absent, unlike optvar_written in a signal, which then says false.
  if (rtb.optvar) out.Add("optvar", Hex(*rtb.optvar));
  out.Key("signals");
  out.BeginArray();
  for (const ReadyToBootSignal& s : rtb.signals) SignalJson(s, out);
  out.EndArray();
  out.EndObject();
}

void SpdJson(const BootRecord& r, JsonOut& out) {
  out.BeginObject();
  if (r.spd.memory_type) out.Add("memory_type", *r.spd.memory_type);
  out.Add("outcome", r.spd.outcome).Add("reads", r.spd.reads);
  out.EndObject();
}

void HaltJson(const BootRecord& r, JsonOut& out) {
  out.BeginObject();
  // The halt is read without a test, so call this only for a record that has one.
  out.Add("ec_6a", HexByte(r.halt->ec_6a));
  if (r.halt->in) out.Add("in", *r.halt->in);
  if (r.halt->moment) out.Add("moment", *r.halt->moment);
  out.EndObject();
}

}  // namespace sim
