#include "report/report_diff_terms.h"

#include <cstring>

namespace sim {
namespace {

using nlohmann::json;

struct ElementTerms {
  const char* array;
  const char* label;  // "{field}" stands for that field's value; absent fields are left out
};

// The arrays of a report, by their field name, and what names one element.
constexpr ElementTerms kElementTerms[] = {
    {"bytes_changed", "byte {offset}"},
    {"calls", "{kind} {name}"},
    {"changes", "{field}"},
    {"cmos", "CMOS {index}"},
    {"events", "event {notify} by {created_by}"},
    {"hooks", "{kind} {list} {name}"},
    {"items", "{item}"},
    {"leaks", "pool {type} {size} by {owner}"},
    {"pci", "PCI {access} {address}"},
    {"pool_kept", "pool {type} {size} by {owner}"},
    {"ports", "port {port}"},
    {"protocol_calls", "{call} {start}"},
    {"requests", "battery request {request}"},
    {"s3_script", "S3 {operation} {address}"},
    {"smbios", "SMBIOS type {type} handle {handle}"},
    {"smbios_changes", "SMBIOS changes type {type} handle {handle}"},
    {"smbios_updates", "SMBIOS update type {type} {target} ({mode_name})"},
    {"smbios_writes", "SMBIOS write type {type}"},
    {"sw_smi", "software SMI {value}"},
    {"transactions", "EC {kind} {command} offset {offset}"},
    {"variable_store", "variable {name} {guid}"},
    {"variables", "variable write {name} {guid}"},
};

// What names an element of an array with no entry above, in this order.
constexpr const char* kNamingFields[] = {"name", "guid",   "handle", "index",   "field",
                                         "item", "offset", "port",   "address", "type"};

constexpr const char* kTimeFields[] = {"time_us", "sim_ns", "sim_start_ns"};

// Compact JSON of `value`, stopping once `out` holds more than `longest` bytes: a huge or
// deep value costs no more than its first bytes.
void AppendShown(const json& value, std::string& out, size_t longest) {
  if (out.size() > longest) return;
  if (value.is_array() || value.is_object()) {
    out += value.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end() && out.size() <= longest; ++it) {
      if (!first) out += ',';
      first = false;
      if (value.is_object()) out += json(it.key()).dump() + ":";
      AppendShown(it.value(), out, longest);
    }
    out += value.is_array() ? ']' : '}';
    return;
  }
  out += value.dump();
}

// Fills "{field}" placeholders; a placeholder whose field is absent goes with the word before.
std::string Fill(const char* format, const json& element) {
  std::string out;
  for (const char* p = format; *p != 0;) {
    if (*p != '{') {
      out += *p++;
      continue;
    }
    const char* end = std::strchr(p, '}');
    const std::string field(p + 1, end);
    p = end + 1;
    if (element.contains(field)) {
      out += ShownValue(element[field], 60);
      continue;
    }
    // "by {owner}" without an owner: the joining word goes too.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    const size_t space = out.rfind(' ');
    const std::string word = out.substr(space == std::string::npos ? 0 : space + 1);
    if (word == "by" || word == "offset" || word == "handle") {
      out.erase(space == std::string::npos ? 0 : space);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string ElementLabel(const std::string& array, const json& element) {
  if (!element.is_object()) return array + " " + ShownValue(element, 60);
  for (const ElementTerms& terms : kElementTerms) {
    if (array == terms.array) return Fill(terms.label, element);
  }
  std::string label = array;
  for (const char* field : kNamingFields) {
    if (element.contains(field))
      label += std::string(" ") + field + " " + ShownValue(element[field], 60);
  }
  return label;
}

std::string ShownValue(const json& value, size_t longest) {
  std::string text;
  if (value.is_string()) {
    text = value.get_ref<const std::string&>().substr(0, longest + 1);
  } else {
    AppendShown(value, text, longest);
  }
  if (text.size() > longest) text = text.substr(0, longest) + "...";
  return text;
}

bool IsTimeField(const std::string& key) {
  for (const char* field : kTimeFields) {
    if (key == field) return true;
  }
  return false;
}

}  // namespace sim
