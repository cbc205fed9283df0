// The two views of a diff: text for a person (a summary line per area, then its differences,
// each once) and JSON for programs.
#include "report/report_diff.h"

namespace sim {
namespace {

using nlohmann::json;

// DiffJson writes these words as the "kind" of both fields and differences, so programs that read
// the JSON match on them; the text view words its kinds separately.
const char* KindName(DiffKind kind) {
  switch (kind) {
    case DiffKind::kChanged:
      return "changed";
    case DiffKind::kOnlyInA:
      return "only_in_a";
    case DiffKind::kOnlyInB:
      return "only_in_b";
    case DiffKind::kTimesMoved:
      return "times_moved";
    case DiffKind::kNote:
      return "note";
  }
  return "";
}

// Any kind other than kOnlyInA comes out as "only in B", so a caller sorts out the two-sided kinds
// first.
const char* Side(DiffKind kind) {
  return kind == DiffKind::kOnlyInA ? "only in A" : "only in B";
}

// "present true -> false", "ram bytes 0x04: 31 -> 00", "chemistry LION only in A"
std::string FieldText(const DiffField& f) {
  if (f.kind == DiffKind::kChanged) {
    // A detail stands in for both values: field "ram bytes" with detail "0x04: 31 -> 00" gives the
    // whole text, and a and b are not shown.
    if (!f.detail.empty()) return f.field + " " + f.detail;
    // An empty value is written as a pair of quotes, so that the arrow has something on both
    // sides: a empty and b "5" give "name \"\" -> 5".
    return (f.field.empty() ? "" : f.field + " ") + (f.a.empty() ? "\"\"" : f.a) + " -> " +
           (f.b.empty() ? "\"\"" : f.b);
  }
  const std::string& value = f.kind == DiffKind::kOnlyInA ? f.a : f.b;
  std::string text = f.field + (value.empty() ? "" : " " + value);
  text += (text.empty() ? "" : " ") + std::string(Side(f.kind));
  if (!f.detail.empty()) text += " (" + f.detail + ")";
  return text;
}

std::string FieldsText(const std::vector<DiffField>& fields) {
  std::string text;
  for (const DiffField& f : fields) text += (text.empty() ? "" : ", ") + FieldText(f);
  return text;
}

// "transactions 63 only in A, 1 changed, 33 times moved"; a top-level array is not named.
std::string TallyText(const std::string& area, const std::string& name, const DiffTally& t) {
  std::string text;
  // Zero counts are skipped, and the comma depends on what is already there, so counts 63, 0, 1, 0
  // give "63 only in A, 1 changed".
  auto add = [&text](size_t n, const char* what) {
    if (n > 0) text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  add(t.only_a, "only in A");
  add(t.only_b, "only in B");
  add(t.changed, "changed");
  add(t.moved, "times moved");
  return name == area ? text : name + " " + text;
}

// The area's own fields (the first few unless `all`), then its arrays' counts.
std::string SummaryText(const std::string& area, const AreaSummary& s, bool all) {
  constexpr size_t kFieldsShown = 6;
  std::string line;
  if (all || s.fields.size() <= kFieldsShown) {
    line = FieldsText(s.fields);
  } else {
    // With 8 fields this shows the first 6 and then " and 2 more fields".
    line = FieldsText({s.fields.begin(), s.fields.begin() + kFieldsShown}) + " and " +
           std::to_string(s.fields.size() - kFieldsShown) + " more fields";
  }
  // The area's own array first, unnamed; the arrays inside its elements after it, by name.
  if (s.sequences.count(area)) {
    line += (line.empty() ? "" : "; ") + TallyText(area, area, s.sequences.at(area));
  }
  for (const auto& [name, tally] : s.sequences) {
    if (name != area) line += (line.empty() ? "" : "; ") + TallyText(area, name, tally);
  }
  if (s.unlisted > 0) line += "; " + std::to_string(s.unlisted) + " more not listed";
  return line;
}

std::string DifferenceText(const ReportDifference& d) {
  const std::string count = std::to_string(d.count);
  switch (d.kind) {
    case DiffKind::kChanged:
      return d.where + ": " + FieldsText(d.fields);
    case DiffKind::kOnlyInA:
    case DiffKind::kOnlyInB:
      // A single element is named by `where` alone; with more, `where` is followed by the count,
      // the side and the detail, as in "x: 3 only in A: ...".
      if (d.count == 1) return d.where + " " + Side(d.kind);
      return d.where + ": " + count + " " + Side(d.kind) + ": " + d.detail;
    case DiffKind::kTimesMoved:
      return d.where + ": times moved in " + count + " (" + d.detail + ")";
    case DiffKind::kNote:
      return d.where + ": " + d.detail;
  }
  return d.where;
}

// One area: its lines, identical ones in a row shown once with their count.
std::vector<std::string> AreaLines(std::vector<ReportDifference>::const_iterator begin,
                                   std::vector<ReportDifference>::const_iterator end) {
  std::vector<std::string> lines;
  size_t repeats = 1;
  for (auto it = begin; it != end; ++it) {
    std::string line = DifferenceText(*it);
    // The second equal line matches as it stands, but from the third on the stored line already
    // ends in a count, hence the prefix test: "L", then "L (x2)", then "L (x3)". Only neighbours
    // are merged, so the order of the differences is kept.
    if (!lines.empty() && (lines.back() == line || lines.back().rfind(line + " (x", 0) == 0)) {
      lines.back() = line + " (x" + std::to_string(++repeats) + ")";
      continue;
    }
    repeats = 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

void WriteDiffText(const ReportDiff& diff, std::ostream& out, bool all) {
  out << "A: " << diff.a_name << "\nB: " << diff.b_name << "\n";
  if (diff.areas.empty()) {
    out << "no differences\n";
    return;
  }
  // One cursor walks the differences alongside the areas, so the list must be grouped by area in
  // the order of diff.areas; a group out of that order would stop the cursor, and later lines
  // would be missing. An area without differences gets an empty range and just its summary line.
  auto item = diff.differences.cbegin();
  for (const auto& [area, summary] : diff.areas) {
    auto end = item;
    while (end != diff.differences.cend() && end->area == area) ++end;
    const std::vector<std::string> lines = AreaLines(item, end);
    item = end;
    const std::string summary_text = SummaryText(area, summary, all);
    if (lines.size() == 1 && summary.fields.empty()) {
      // The one difference is the summary; a top-level array's line names the area already.
      const bool named = lines[0].rfind(area + ":", 0) == 0 || lines[0].rfind(area + " ", 0) == 0;
      // The colon or space after the name keeps an area from matching a longer name that merely
      // starts with it.
      out << (named ? "" : area + ": ") << lines[0] << "\n";
      continue;
    }
    out << area << ": " << summary_text << "\n";
    // The limit counts merged lines, so a run shown as "(x3)" uses up one of them.
    const size_t shown = all ? lines.size() : std::min(lines.size(), kTextPerArea);
    for (size_t i = 0; i < shown; ++i) out << "  " << lines[i] << "\n";
    if (shown < lines.size()) {
      out << "  ... " << lines.size() - shown << " more (--all lists them)\n";
    }
  }
  // The total comes from the diff, not from the lines above, so merging and the limit do not lower
  // it.
  out << diff.total << " differences in " << diff.areas.size() << " areas\n";
}

// Unlike the text, this neither merges repeats nor limits the lines of an area.
json DiffJson(const ReportDiff& diff) {
  auto fields_json = [](const std::vector<DiffField>& fields) {
    // Starting from an explicit array makes an empty list come out as [] and not null.
    json list = json::array();
    for (const DiffField& f : fields) {
      json item = {{"field", f.field}, {"kind", KindName(f.kind)}};
      // The text decides whether a side is written at all; the JSON value, when there is one,
      // takes its place so that a number stays a number.
      if (!f.a.empty()) item["a"] = f.a_value.is_null() ? json(f.a) : f.a_value;
      if (!f.b.empty()) item["b"] = f.b_value.is_null() ? json(f.b) : f.b_value;
      if (!f.detail.empty()) item["detail"] = f.detail;
      list.push_back(std::move(item));
    }
    return list;
  };
  json areas = json::object();
  for (const auto& [area, s] : diff.areas) {
    json sequences = json::object();
    for (const auto& [name, t] : s.sequences) {
      sequences[name] = {{"only_in_a", t.only_a},
                         {"only_in_b", t.only_b},
                         {"changed", t.changed},
                         {"times_moved", t.moved}};
    }
    areas[area] = {{"fields", fields_json(s.fields)},
                   {"sequences", sequences},
                   {"unlisted", s.unlisted},
                   {"differences", json::array()}};
  }
  for (const ReportDifference& d : diff.differences) {
    json item = {{"where", d.where}, {"kind", KindName(d.kind)}, {"count", d.count}};
    if (!d.fields.empty()) item["fields"] = fields_json(d.fields);
    if (!d.detail.empty()) item["detail"] = d.detail;
    // Differences are filed by area name, so they need no grouping here, and each area keeps them
    // in the order of the diff.
    areas[d.area]["differences"].push_back(std::move(item));
  }
  return {{"a", diff.a_name}, {"b", diff.b_name}, {"differences", diff.total}, {"areas", areas}};
}

}  // namespace sim
