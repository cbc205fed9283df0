// The outputs a sweep reads from each machine's report.
#include "boot/machine_sweep.h"

namespace sim {
namespace {

using nlohmann::json;
using Kind = FamilyOutput::Kind;

// A JSON string comes out without its quotes; other values are dumped, so true becomes "true" and
// 12 becomes "12".
std::string Text(const json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string VariableOutput(const json& report, const std::string& name) {
  for (const json& v : report["variable_store"]) {
    if (v["name"] == name) return v["data"].get<std::string>();
  }
  return "absent";
}

// A string by number (1-based, as the structure's fields name it) or bytes of the formatted area.
std::string SmbiosOutput(const json& report, const FamilyOutput& out) {
  for (const json& s : report["smbios"]) {
    // The first structure of the type decides: each path below returns, so later structures of the
    // same type are not looked at.
    if (s["type"] != out.smbios_type) continue;
    if (out.smbios_string != 0) {
      const json& strings = s["strings"];
      return out.smbios_string <= strings.size() ? strings[out.smbios_string - 1].get<std::string>()
                                                 : "absent";
    }
    const std::string formatted = s["formatted"];
    // The formatted area is hex text, so positions and lengths count double: offset 4 and size 2
    // read 4 characters from position 8. A range that runs past the end gives "absent" as a whole,
    // not a shortened value.
    const size_t at = 2 * size_t{out.offset}, length = 2 * size_t{out.size};
    return at + length <= formatted.size() ? formatted.substr(at, length) : "absent";
  }
  return "absent";
}

std::string NvsOutput(const json& report, const std::string& field) {
  const json* area = report.contains("acpi") ? &report["acpi"]["nvs_area"] : nullptr;
  // "absent" means there is no area to read, which differs from the "0" below for a field that the
  // area does not list.
  if (area == nullptr || area->is_null()) return "absent";
  for (const json& f : (*area)["fields"]) {
    if (f["field"] == field) return f["bytes"].get<std::string>();
  }
  return "0";  // the report lists the fields that are not zero
}

std::string PointerOutput(const json& report, const std::string& pointer) {
  // at() throws for a path that leads nowhere, and json_pointer for a malformed one; both end as
  // "absent".
  try {
    return Text(report.at(json::json_pointer(pointer)));
  } catch (const json::exception&) {
    return "absent";
  }
}

}  // namespace

// One value is added per output, in the family's order, so a caller can match the two lists by
// index.
std::vector<std::string> ReadOutputs(const MachineFamily& family, const json& report,
                                     const std::string& fsegment_text) {
  std::vector<std::string> values;
  for (const FamilyOutput& out : family.outputs) {
    switch (out.kind) {
      case Kind::kVariable:
        values.push_back(VariableOutput(report, out.text));
        break;
      case Kind::kSmbios:
        values.push_back(SmbiosOutput(report, out));
        break;
      case Kind::kEcByte:
        // The RAM is hex text with two digits per byte: offset 0x10 reads characters 32 and 33.
        values.push_back(report["ec"]["ram"].get<std::string>().substr(2 * size_t{out.offset}, 2));
        break;
      case Kind::kNvsField:
        values.push_back(NvsOutput(report, out.text));
        break;
      case Kind::kFSegment:
        values.push_back(fsegment_text);
        break;
      case Kind::kTime:
        values.push_back(Text(report["time_us"]));
        break;
      case Kind::kLeaks:
        values.push_back(std::to_string(report["leaks"].size()));
        break;
      case Kind::kPointer:
        values.push_back(PointerOutput(report, out.text));
        break;
    }
  }
  return values;
}

}  // namespace sim
