// What differs between two boot reports, grouped by area (the report's top-level sections).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct ReportDifference {
  std::string area;    // top-level key: "ec", "smbios", "variables", ...
  std::string path;    // where, as a readable path: "/ec/ram", "/variables[Setup]/data"
  nlohmann::json a;    // null: not in A
  nlohmann::json b;    // null: not in B
  std::string detail;  // for hex strings of one length: the bytes that differ
};

struct ReportDiff {
  std::string a_name, b_name;
  std::vector<ReportDifference> differences;  // in area order, then report order
};

// Compares two reports. Elements of arrays are matched by what names them (a variable by name
// and GUID, an SMBIOS structure by handle, a CMOS byte by index, ...) or else by position. The
// timing section (host times differ on every run) is left out unless `with_timing`.
ReportDiff DiffReports(const nlohmann::json& a, const nlohmann::json& b, bool with_timing = false);

void WriteDiffText(const ReportDiff& diff, std::ostream& out);
nlohmann::json DiffJson(const ReportDiff& diff);

}  // namespace sim
