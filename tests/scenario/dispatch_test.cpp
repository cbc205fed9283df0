// The report's callbacks are what the firmware dispatched: for every shipped machine, the
// callbacks of the report are the calls the simulated firmware recorded making into the driver
// (the entry point, then each notify function it ran), in order, with their moment and TPL, and
// every function the report names has its real name. The sanitizer build runs this too, and it
// inlines differently.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "boot/boot_runner.h"
#include "report/text_report.h"
#include "firmware/firmware.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

struct Callback {
  std::string moment;
  std::string name;
  uint64_t tpl;
  bool operator==(const Callback&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Callback& c) {
  return out << c.moment << ": " << c.name << " at TPL " << c.tpl;
}

// The firmware's own record of its calls into the driver, named, and checked against its events.
struct DispatchRecord : sim::BootInspector {
  explicit DispatchRecord(const sim::DriverModule& module) : module(module) {}
  void AfterBoot(sim::Firmware& firmware, sim::Machine&) override {
    calls.clear();
    uint32_t event_calls = 0;
    uint32_t dispatched = 0;
    for (const sim::EventInfo& e : firmware.events()) dispatched += e.dispatched;
    for (const sim::DriverCall& call : firmware.driver_calls()) {
      if (call.event == sim::DriverCall::kEntryPoint) {
        EXPECT_EQ(call.function, reinterpret_cast<const void*>(module.entry_point()));
      } else {
        ++event_calls;
        EXPECT_EQ(call.function, firmware.events().at(call.event).notify);
      }
      calls.push_back({call.moment, module.SymbolName(call.function), call.tpl});
    }
    EXPECT_EQ(event_calls, dispatched);
  }
  const sim::DriverModule& module;
  std::vector<Callback> calls;
};

std::vector<Callback> ReportCallbacks(const nlohmann::json& report) {
  std::vector<Callback> out;
  for (const nlohmann::json& r : report["hooks"]) {
    if (r["kind"] == "callback") out.push_back({r["moment"], r["name"], r["tpl"]});
  }
  return out;
}

// Every text of the report that is exactly "?", the name given to an unknown function.
void ExpectNoUnknownName(const nlohmann::json& value, const std::string& where) {
  if (value.is_string()) {
    EXPECT_NE(value.get<std::string>(), "?") << where;
  } else if (value.is_structured()) {
    for (const auto& [key, item] : value.items()) ExpectNoUnknownName(item, where + "/" + key);
  }
}

// Whether the text holds a "?" standing alone between white space or at an end: the report's
// word for a function it could not name.
bool HasUnknownName(const std::string& text) {
  const auto space = [&text](size_t at) {
    return std::isspace(static_cast<unsigned char>(text[at])) != 0;
  };
  for (size_t at = text.find('?'); at != std::string::npos; at = text.find('?', at + 1)) {
    if ((at == 0 || space(at - 1)) && (at + 1 == text.size() || space(at + 1))) return true;
  }
  return false;
}

TEST(Dispatch, HasUnknownNameFindsOnlyALoneQuestionMark) {
  EXPECT_TRUE(HasUnknownName("?"));
  EXPECT_TRUE(HasUnknownName("  [entry]\n    ? (TPL 4)"));
  EXPECT_TRUE(HasUnknownName("called ?\n"));
  EXPECT_FALSE(HasUnknownName("asked? no"));
  EXPECT_FALSE(HasUnknownName("WiMAX not asked, ?? x"));
  EXPECT_FALSE(HasUnknownName(""));
}

TEST(Dispatch, ReportCallbacksAreTheCallsTheFirmwareMadeOnEveryShippedMachine) {
  sim::DriverModule module(sim::DefaultDriverModulePath());
  int machines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ProfilePath(""))) {
    if (entry.path().extension() != ".toml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const profile::Profile machine = profile::LoadProfile(entry.path());
    sim::BootState state;
    for (int boot = 1; boot <= 2; ++boot) {
      DispatchRecord firmware(module);
      const sim::BootRecord record = sim::RunOneBoot(module, machine, boot, state, &firmware);
      const nlohmann::json report = ReportOf(record);
      ASSERT_FALSE(firmware.calls.empty());
      EXPECT_EQ(firmware.calls.front().name, "PlatformDriverEntryPoint");
      EXPECT_EQ(ReportCallbacks(report), firmware.calls);
      ExpectNoUnknownName(report, "");
      std::ostringstream text;
      sim::WriteTextReport(record, text);
      EXPECT_FALSE(HasUnknownName(text.str()));
    }
    ++machines;
  }
  EXPECT_GE(machines, 10);
}

TEST(Dispatch, ReadyToBootRunsTheResumeEntryThenTheHookListRunner) {
  const nlohmann::json report = Boot(profile::LoadProfile(ProfilePath("default.toml")))[0];
  std::vector<Callback> ready_to_boot;
  for (const Callback& c : ReportCallbacks(report)) {
    if (c.moment == "ready-to-boot") ready_to_boot.push_back(c);
  }
  EXPECT_EQ(ready_to_boot, (std::vector<Callback>{{"ready-to-boot", "RecordResumeSwSmi", 16},
                                                  {"ready-to-boot", "RunReadyToBootHooks", 8}}));
}

// Functions in an anonymous namespace: the SMBIOS notify function and the battery record's writer.
TEST(Dispatch, AnonymousNamespaceFunctionsHaveTheirNames) {
  const nlohmann::json report = Boot(profile::LoadProfile(ProfilePath("default.toml")))[0];
  std::vector<std::string> notify;
  for (const nlohmann::json& e : report["events"]) notify.push_back(e["notify"]);
  EXPECT_NE(std::find(notify.begin(), notify.end(), "UpdateSmbiosTablesNotify"), notify.end());
  const std::vector<nlohmann::json> battery = WritesOf(report, "VarBatInfo");
  ASSERT_EQ(battery.size(), 1u);
  EXPECT_EQ(battery[0]["by"], "UpdateBatteryRecord");
}

}  // namespace
}  // namespace scenario
