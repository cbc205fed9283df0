#include "report/report_diff.h"

#include <cctype>
#include <map>

namespace sim {
namespace {

using nlohmann::json;

// The field that names the elements of an array of objects, when all of them have it.
std::string KeyField(const json& a, const json& b) {
  for (const char* field : {"name", "handle", "index", "field", "offset", "port", "address"}) {
    bool all = true;
    for (const json* list : {&a, &b}) {
      for (const json& e : *list) all = all && e.is_object() && e.contains(field);
    }
    if (all && !(a.empty() && b.empty())) return field;
  }
  return "";
}

std::string KeyOf(const json& element, const std::string& field) {
  const json& k = element[field];
  std::string key = k.is_string() ? k.get<std::string>() : k.dump();
  if (field == "name" && element.contains("guid") && element["guid"].is_string()) {
    key += " " + element["guid"].get<std::string>();
  }
  return key;
}

bool IsHex(const std::string& s) {
  if (s.size() % 2 != 0 || s.size() < 16) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "0x43: 01 -> 02, 0x67: ..." for the bytes of two hex strings of one length.
std::string ByteDetail(const std::string& a, const std::string& b) {
  constexpr size_t kShown = 16;
  std::string detail;
  size_t count = 0;
  for (size_t i = 0; i < a.size(); i += 2) {
    if (a.compare(i, 2, b, i, 2) == 0) continue;
    if (++count <= kShown) {
      char offset[24];
      std::snprintf(offset, sizeof offset, "0x%02zX", i / 2);
      detail += std::string(detail.empty() ? "" : ", ") + offset + ": " + a.substr(i, 2) + " -> " +
                b.substr(i, 2);
    }
  }
  if (count > kShown) detail += ", ... (" + std::to_string(count) + " bytes differ)";
  return detail;
}

class Differ {
 public:
  Differ(std::string area, std::vector<ReportDifference>& out)
      : area_(std::move(area)), out_(out) {}

  void Compare(const json& a, const json& b, const std::string& path) {
    if (a == b) return;
    if (a.is_object() && b.is_object()) {
      for (auto it = a.begin(); it != a.end(); ++it) {
        Compare(it.value(), b.contains(it.key()) ? b[it.key()] : json(), path + "/" + it.key());
      }
      for (auto it = b.begin(); it != b.end(); ++it) {
        if (!a.contains(it.key())) Compare(json(), it.value(), path + "/" + it.key());
      }
      return;
    }
    if (a.is_array() && b.is_array()) {
      CompareArrays(a, b, path);
      return;
    }
    ReportDifference d{area_, path, a, b, ""};
    if (a.is_string() && b.is_string() &&
        a.get<std::string>().size() == b.get<std::string>().size() && IsHex(a) && IsHex(b)) {
      d.detail = ByteDetail(a, b);
    }
    out_.push_back(std::move(d));
  }

 private:
  void CompareArrays(const json& a, const json& b, const std::string& path) {
    const std::string field = KeyField(a, b);
    if (field.empty()) {
      for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        Compare(i < a.size() ? a[i] : json(), i < b.size() ? b[i] : json(),
                path + "[" + std::to_string(i) + "]");
      }
      return;
    }
    // The n-th element of a key in A goes with the n-th of that key in B.
    std::map<std::string, std::vector<const json*>> in_b;
    for (const json& e : b) in_b[KeyOf(e, field)].push_back(&e);
    std::map<std::string, size_t> used;
    for (const json& e : a) {
      const std::string key = KeyOf(e, field);
      const size_t n = used[key]++;
      const auto& matches = in_b[key];
      Compare(e, n < matches.size() ? *matches[n] : json(), path + "[" + key + "]");
    }
    std::map<std::string, size_t> in_a;
    for (const json& e : a) ++in_a[KeyOf(e, field)];
    for (const auto& [key, elements] : in_b) {
      for (size_t n = in_a[key]; n < elements.size(); ++n) {
        Compare(json(), *elements[n], path + "[" + key + "]");
      }
    }
  }

  std::string area_;
  std::vector<ReportDifference>& out_;
};

std::string Shown(const json& value) {
  if (value.is_null()) return "(none)";
  std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  constexpr size_t kLongest = 100;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

}  // namespace

ReportDiff DiffReports(const json& a, const json& b, bool with_timing) {
  ReportDiff diff;
  std::map<std::string, bool> areas;
  for (const json* report : {&a, &b}) {
    for (auto it = report->begin(); it != report->end(); ++it) areas[it.key()] = true;
  }
  for (const auto& [area, unused] : areas) {
    if (area == "timing" && !with_timing) continue;
    Differ(area, diff.differences)
        .Compare(a.contains(area) ? a[area] : json(), b.contains(area) ? b[area] : json(),
                 "/" + area);
  }
  return diff;
}

void WriteDiffText(const ReportDiff& diff, std::ostream& out) {
  out << "A: " << diff.a_name << "\nB: " << diff.b_name << "\n";
  if (diff.differences.empty()) {
    out << "no differences\n";
    return;
  }
  std::string area;
  size_t areas = 0;
  for (const ReportDifference& d : diff.differences) {
    if (d.area != area) {
      area = d.area;
      ++areas;
      out << "\n== " << area << " ==\n";
    }
    out << "  " << d.path << ": ";
    if (!d.detail.empty()) {
      out << d.detail << "\n";
    } else {
      out << Shown(d.a) << " -> " << Shown(d.b) << "\n";
    }
  }
  out << "\n" << diff.differences.size() << " differences in " << areas << " areas\n";
}

json DiffJson(const ReportDiff& diff) {
  json areas = json::object();
  for (const ReportDifference& d : diff.differences) {
    json item = {{"path", d.path}, {"a", d.a}, {"b", d.b}};
    if (!d.detail.empty()) item["bytes"] = d.detail;
    areas[d.area].push_back(std::move(item));
  }
  return {{"a", diff.a_name},
          {"b", diff.b_name},
          {"differences", diff.differences.size()},
          {"areas", areas}};
}

}  // namespace sim
