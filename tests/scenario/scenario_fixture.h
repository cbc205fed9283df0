// Boots profiles through the real entry point of the loaded driver module and hands back the
// reports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "boot/boot_session.h"
#include "profile/profile.h"
#include "report/report_json.h"

namespace scenario {

inline std::filesystem::path ProfilePath(const std::string& name) {
  return std::filesystem::path(PD_SOURCE_DIR) / "profiles" / name;
}

// A profile written in the test, on top of the default machine.
inline profile::Profile DefaultWith(const std::string& toml) {
  return profile::ParseProfile("include = \"default.toml\"\n" + toml,
                               ProfilePath("scenario-inline.toml").string());
}

// A boot's JSON report, read back as a document for the test's look-ups.
inline nlohmann::json ReportOf(const sim::BootRecord& record, bool host_times = false) {
  return nlohmann::json::parse(sim::ReportJson(record, {host_times}));
}

// One boot's record.
inline sim::BootRecord BootRecordOf(const profile::Profile& machine) {
  return sim::RunBootSession(machine, sim::SessionOptions{})[0];
}

// The JSON reports of `boots` boots in a row.
inline nlohmann::json Boot(const profile::Profile& machine, int boots = 1,
                           std::optional<std::filesystem::path> state = std::nullopt) {
  sim::SessionOptions options;
  options.boots = boots;
  options.state_dir = std::move(state);
  nlohmann::json reports = nlohmann::json::array();
  for (const sim::BootRecord& r : sim::RunBootSession(machine, options)) {
    reports.push_back(ReportOf(r));
  }
  return reports;
}

// The records of the report's "hooks" array that ran at one moment.
inline std::vector<nlohmann::json> AtMoment(const nlohmann::json& report,
                                            const std::string& moment) {
  std::vector<nlohmann::json> out;
  for (const nlohmann::json& r : report["hooks"]) {
    if (r["moment"] == moment) out.push_back(r);
  }
  return out;
}

// What CMOS byte `index` ("0xC0") holds after the boot, or `fallback` when the boot left it as
// it was.
inline std::string CmosAfter(const nlohmann::json& report, const std::string& index,
                             const std::string& fallback = "unchanged") {
  for (const nlohmann::json& change : report["cmos"]) {
    if (change["index"] == index) return change["after"];
  }
  return fallback;
}

inline std::vector<nlohmann::json> WritesOf(const nlohmann::json& report, const std::string& name) {
  std::vector<nlohmann::json> out;
  for (const nlohmann::json& w : report["variables"]) {
    if (w["name"] == name) out.push_back(w);
  }
  return out;
}

}  // namespace scenario
