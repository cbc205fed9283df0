// The outputs a sweep reads from each machine's report.
#include "sweep/machine_sweep.h"

#include <map>
#include <optional>

#include "decode/nvs_fields.h"
#include "report/report_json.h"

namespace sim {
namespace {

using nlohmann::json;
using Kind = FamilyOutput::Kind;

std::string Text(const json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string VariableOutput(const BootRecord& r, const std::string& name) {
  for (const VariableRecord& v : r.variable_store) {
    if (v.name == name) return Hex(v.data);
  }
  return "absent";
}

// A string by number (1-based, as the structure's fields name it) or bytes of the formatted area.
std::string SmbiosOutput(const BootRecord& r, const FamilyOutput& out) {
  for (const SmbiosStructure& s : r.smbios) {
    if (s.empty() || s[0] != out.smbios_type) continue;
    if (out.smbios_string != 0) {
      const std::vector<std::string> strings = SmbiosStrings(s);
      return out.smbios_string <= strings.size() ? strings[out.smbios_string - 1] : "absent";
    }
    const size_t formatted = s.size() >= 4 ? std::min<size_t>(s[1], s.size()) : 0;
    return size_t{out.offset} + out.size <= formatted ? Hex(s.data() + out.offset, out.size)
                                                      : "absent";
  }
  return "absent";
}

// The field's bytes in the area's order (hex); the family file was checked for the field's name.
std::string NvsOutput(const BootRecord& r, const std::string& name) {
  const decode::NvsField* field = decode::FindNvsField(name);
  if (field == nullptr || !r.acpi.gnvs_ptr || !r.acpi.nvs_area) return "absent";
  const std::span<const uint8_t> bytes = decode::NvsFieldBytes(*field, *r.acpi.nvs_area);
  return bytes.empty() ? "absent" : Hex(bytes.data(), bytes.size());
}

// The legacy identification area: the top 64 bytes of the F segment, printable characters as
// they are and every other byte as '.'.
std::string FSegmentText(const BootRecord& r) {
  return PrintableText(r.legacy_area.top);
}

// A member of the JSON report by its pointer; the report is written only for such an output.
std::string PointerOutput(const json& report, const std::string& pointer) {
  try {
    return Text(report.at(json::json_pointer(pointer)));
  } catch (const json::exception&) {
    return "absent";
  }
}

}  // namespace

std::vector<std::string> ReadOutputs(const MachineFamily& family, const BootRecord& r) {
  std::vector<std::string> values;
  std::map<std::string, json> sections;
  for (const FamilyOutput& out : family.outputs) {
    switch (out.kind) {
      case Kind::kVariable:
        values.push_back(VariableOutput(r, out.text));
        break;
      case Kind::kSmbios:
        values.push_back(SmbiosOutput(r, out));
        break;
      case Kind::kEcByte:
        values.push_back(out.offset < r.ec.ram.size() ? Hex(&r.ec.ram[out.offset], 1) : "absent");
        break;
      case Kind::kNvsField:
        values.push_back(NvsOutput(r, out.text));
        break;
      case Kind::kFSegment:
        values.push_back(FSegmentText(r));
        break;
      case Kind::kTime:
        values.push_back(std::to_string(r.sim_ns / 1000));
        break;
      case Kind::kLeaks:
        values.push_back(std::to_string(r.leaks.size()));
        break;
      case Kind::kPointer: {
        // Only the section the pointer starts in is written and read.
        const std::string key = out.text.substr(1, out.text.find('/', 1) - 1);
        auto it = sections.find(key);
        if (it == sections.end())
          it = sections.emplace(key, json::parse(ReportSectionJson(r, key))).first;
        values.push_back(PointerOutput(it->second, out.text));
        break;
      }
    }
  }
  return values;
}

}  // namespace sim
