#include "sweep/family_checks.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "decode/nvs_fields.h"
#include "report/report_json.h"

namespace sim {
namespace {

using nlohmann::json;

// Refuses the value at `place`: the file, the key, the problem, its line, then a hint.
[[noreturn]] void FailAt(const std::string& file, const FamilyPlace& place, const std::string& what,
                         const std::string& hint = "") {
  throw profile::ProfileError(
      file, place.key,
      what + (place.line ? " (line " + std::to_string(place.line) + ")" : "") + hint);
}

std::string NearestHint(std::string_view word, const std::vector<std::string>& names) {
  const std::string nearest = NearestName(word, names);
  return nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?";
}

// The report of a boot that recorded nothing, halt included: every member a report can have at
// its top, and below it the members whose presence does not depend on the machine.
const json& ReportShape() {
  static const json shape = [] {
    BootRecord record;
    record.halt = HaltRecord{};
    return json::parse(ReportJson(record));
  }();
  return shape;
}

// The reference tokens of a JSON pointer ("/a/b~1c" -> a, b/c); the pointer's syntax is checked
// by the caller.
std::vector<std::string> Tokens(const std::string& pointer) {
  std::vector<std::string> tokens;
  for (size_t at = 1; at <= pointer.size();) {
    const size_t end = std::min(pointer.find('/', at), pointer.size());
    std::string token;
    for (size_t i = at; i < end; ++i) {
      if (pointer[i] == '~' && i + 1 < end) {
        token += pointer[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        token += pointer[i];
      }
    }
    tokens.push_back(std::move(token));
    at = end + 1;
  }
  return tokens;
}

const char* KindName(const json& value) {
  if (value.is_string()) return "a text";
  if (value.is_boolean()) return "true or false";
  return "a number";
}

// The problem text of a fragment's refusal, without the fragment's own name in front.
std::string FragmentProblem(const std::exception& e, bool one_line) {
  std::string text = e.what();
  if (const auto* error = dynamic_cast<const profile::ProfileError*>(&e)) {
    if (text.rfind(error->file() + ": ", 0) == 0) text.erase(0, error->file().size() + 2);
  }
  // A one-line fragment's line is always 1; a case's line is its own, not the family file's.
  const std::string line1 = " (line 1)";
  if (one_line && text.size() >= line1.size() &&
      text.compare(text.size() - line1.size(), line1.size(), line1) == 0) {
    text.erase(text.size() - line1.size());
  }
  if (!one_line) {
    const size_t at = text.rfind(" (line ");
    if (at != std::string::npos) text.replace(at, 7, " (the case's line ");
  }
  return text;
}

}  // namespace

std::string NearestName(std::string_view word, const std::vector<std::string>& names) {
  std::string best;
  size_t best_distance = std::max<size_t>(3, word.size() / 2) + 1;
  for (const std::string& name : names) {
    // Levenshtein distance, one row at a time.
    std::vector<size_t> row(name.size() + 1);
    for (size_t j = 0; j <= name.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= word.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= name.size(); ++j) {
        const size_t up = row[j];
        row[j] = std::min(
            {row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == name[j - 1] ? 0u : 1u)});
        diagonal = up;
      }
    }
    if (row[name.size()] < best_distance) {
      best_distance = row[name.size()];
      best = name;
    }
  }
  return best;
}

void CheckNvsField(const profile::Source& source, const FamilyOutput& out) {
  if (decode::FindNvsField(out.text) != nullptr) return;
  std::vector<std::string> names;
  for (const decode::NvsField& field : decode::NvsFields()) names.emplace_back(field.name);
  FailAt(source.name, out.place, "the NVS area has no field \"" + out.text + "\"",
         NearestHint(out.text, names));
}

void CheckReportPointer(const profile::Source& source, const FamilyOutput& out) {
  const std::string& pointer = out.text;
  try {
    (void)json::json_pointer(pointer);
  } catch (const json::exception&) {
    FailAt(source.name, out.place,
           "\"" + pointer + "\" is not a JSON pointer (it starts with '/', members split by '/')");
  }
  if (pointer.empty()) FailAt(source.name, out.place, "the pointer names no member");
  const json* node = &ReportShape();
  std::string walked;
  for (const std::string& token : Tokens(pointer)) {
    if (node->is_object()) {
      const auto member = node->find(token);
      if (member != node->end()) {
        node = &*member;
        walked += "/" + token;
        continue;
      }
      if (!walked.empty()) return;  // below the top, members depend on the machine
      std::vector<std::string> names;
      for (const auto& [key, value] : node->items()) names.push_back(key);
      FailAt(source.name, out.place, "the report has no member \"" + token + "\"",
             NearestHint(token, names));
    }
    if (node->is_array()) {
      const bool index =
          !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
      if (!index) {
        FailAt(source.name, out.place, walked + " is a list: \"" + token + "\" is not an index");
      }
      return;  // what a list's elements hold depends on the machine
    }
    if (node->is_null()) return;
    FailAt(source.name, out.place,
           walked + " is " + KindName(*node) + ": it has no member \"" + token + "\"");
  }
}

void CheckFamilyInputs(const profile::Profile& base, const MachineFamily& family) {
  for (const FamilyInput& input : family.inputs) {
    for (const auto& [value, place] : input.checked) {
      profile::Profile machine = base;
      try {
        profile::ApplyProfileText(machine, input.texts[value], "", family.folder);
      } catch (const std::exception& e) {
        const std::string problem = FragmentProblem(e, input.one_line);
        FailAt(family.file, place,
               input.one_line
                   ? input.texts[value].substr(0, input.texts[value].size() - 1) + ": " + problem
                   : problem);
      }
    }
  }
}

}  // namespace sim
