// What differs between two boot reports, area by area (the report's top-level sections), said
// in the report's own terms: field names and what names an element ("EC read 0x80 offset 0xA4",
// "variable Setup {GUID}"), never JSON pointers.
#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

// Reports nest about six levels; text nested deeper than this is refused before it is parsed.
constexpr size_t kMaxReportDepth = 64;

// Parses a report's text, refusing (std::runtime_error naming `name`) text that is not JSON or
// that nests deeper than kMaxReportDepth anywhere; the check runs before the parser. With
// `first_of_list`, text that is an array (the reports of `boot --boots N --json`) is parsed up
// to the end of its first element only, and gives an array of that one element.
nlohmann::json ParseReportText(const std::string& text, const std::string& name,
                               bool first_of_list = false);

// Frees a parsed report an element at a time, innermost first. The library's own destructor
// first moves every element of an array aside into a second array of the same length, which
// doubles the memory of the largest array at the moment it is freed.
void ReleaseReport(nlohmann::json& report);

enum class DiffKind { kChanged, kOnlyInA, kOnlyInB, kTimesMoved, kNote };

// One field of an element (or of an area outside its arrays) that differs.
struct DiffField {
  std::string field;  // "value", "battery present", "formatted"
  DiffKind kind = DiffKind::kChanged;
  std::string a, b;    // the values as shown; empty where that side has none
  std::string detail;  // the bytes that differ (hex of one length), or the fields on one side
  nlohmann::json a_value, b_value;  // scalars as they are, for the JSON form; null otherwise
};

struct ReportDifference {
  std::string area;   // top-level key: "ec", "smbios", "variables", ...
  std::string where;  // the element or array: "EC read 0x80 offset 0xA4", "ec transactions"
  DiffKind kind = DiffKind::kChanged;
  std::vector<DiffField> fields;  // kChanged: what differs in the element
  std::string detail;             // a run's elements, the first time moved, or a note
  size_t count = 1;               // elements this difference covers
};

// Per area, what kinds of difference it holds: "transactions" -> 63 only in A, 1 changed.
struct DiffTally {
  size_t only_a = 0, only_b = 0, changed = 0, moved = 0;
};
struct AreaSummary {
  std::vector<DiffField> fields;               // fields that differ outside any array
  std::map<std::string, DiffTally> sequences;  // by the array's field name
  size_t unlisted = 0;                         // differences past the listing bound
};

struct ReportDiff {
  std::string a_name, b_name;
  std::map<std::string, AreaSummary> areas;   // every area that differs
  std::vector<ReportDifference> differences;  // in area order, then report order
  size_t total = 0;                           // differences found, listed or not
};

// Compares two reports (nested no deeper than kMaxReportDepth, as ParseReportText gives them).
// Arrays are aligned by their longest common subsequence (a time field moving does not break a
// match), and elements left between matches are paired by what names them. An array whose
// unmatched middles would take more than kMaxAlignCells pairs to align, or more than what is
// left of kMaxAlignWork for the whole comparison, is compared by position, with a note.
// The timing section (host times differ on every run) is left out unless `with_timing`.
// Each area lists at most kMaxListedPerArea differences; its summary counts all of them.
constexpr size_t kMaxAlignCells = size_t{8} << 20;
constexpr size_t kMaxAlignWork = size_t{64} << 20;
constexpr size_t kMaxListedPerArea = 200;
ReportDiff DiffReports(const nlohmann::json& a, const nlohmann::json& b, bool with_timing = false);

// Each area's summary line leads, with at most kTextPerArea of its differences under it
// unless `all`; identical lines in a row are shown once with their count.
constexpr size_t kTextPerArea = 3;
void WriteDiffText(const ReportDiff& diff, std::ostream& out, bool all = false);
nlohmann::json DiffJson(const ReportDiff& diff);

}  // namespace sim
