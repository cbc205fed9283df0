// The timing section and the timeline picture of a boot: every callback and hook timed inside
// its caller, and an SVG document that an XML parser accepts with one element per hook.
#include <expat.h>

#include <sstream>

#include "report/timeline_svg.h"
#include "scenario_fixture.h"

namespace {

using nlohmann::json;

// What the parser saw: the root element, and per element class the tooltips of its groups.
struct SvgContents {
  std::string root;
  std::string root_namespace;
  std::map<std::string, std::vector<std::string>> titles_by_class;
  std::string open_class;  // class of the group being read
  bool in_title = false;
  std::string title;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* svg = static_cast<SvgContents*>(data);
  std::string element = name;
  std::map<std::string, std::string> attrs;
  for (int i = 0; attributes[i] != nullptr; i += 2) attrs[attributes[i]] = attributes[i + 1];
  if (svg->root.empty()) {
    svg->root = element;
    svg->root_namespace = attrs["xmlns"];
  }
  if (element == "g") svg->open_class = attrs["class"];
  if (element == "title") {
    svg->in_title = true;
    svg->title.clear();
  }
}

void OnEnd(void* data, const XML_Char* name) {
  auto* svg = static_cast<SvgContents*>(data);
  if (std::string(name) == "title") {
    svg->in_title = false;
    svg->titles_by_class[svg->open_class].push_back(svg->title);
  }
}

void OnText(void* data, const XML_Char* text, int length) {
  auto* svg = static_cast<SvgContents*>(data);
  if (svg->in_title) svg->title.append(text, static_cast<size_t>(length));
}

SvgContents ParseSvg(const std::string& text) {
  SvgContents svg;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &svg);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1);
  EXPECT_EQ(status, XML_STATUS_OK) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                                   << XML_GetCurrentLineNumber(parser);
  XML_ParserFree(parser);
  return svg;
}

std::vector<json> CallsOfKind(const json& report, const std::string& kind) {
  std::vector<json> out;
  for (const json& c : report["timing"]["calls"]) {
    if (c["kind"] == kind) out.push_back(c);
  }
  return out;
}

TEST(Timeline, EveryHookOfTheDefaultBootIsOneElementOfAValidSvg) {
  const sim::BootRecord record = scenario::BootRecordOf(profile::DefaultProfile());
  const json report = scenario::ReportOf(record);
  std::ostringstream out;
  sim::WriteTimelineSvg(record, out);
  const SvgContents svg = ParseSvg(out.str());
  EXPECT_EQ(svg.root, "svg");
  EXPECT_EQ(svg.root_namespace, "http://www.w3.org/2000/svg");

  std::vector<json> hooks;
  for (const json& r : report["hooks"]) {
    if (r["kind"] == "hook") hooks.push_back(r);
  }
  ASSERT_FALSE(hooks.empty());
  const std::vector<std::string>& titles = svg.titles_by_class.at("hook");
  ASSERT_EQ(titles.size(), hooks.size());
  for (size_t i = 0; i < hooks.size(); ++i) {
    const std::string expected = hooks[i]["list"].get<std::string>() + " #" +
                                 std::to_string(hooks[i]["index"].get<int>()) + " " +
                                 hooks[i]["name"].get<std::string>() + ":";
    EXPECT_EQ(titles[i].rfind(expected, 0), 0u) << titles[i];
  }
  EXPECT_EQ(svg.titles_by_class.at("callback").size(), CallsOfKind(report, "callback").size());
  EXPECT_EQ(svg.titles_by_class.at("moment").size(), report["timing"]["moments"].size());
  EXPECT_EQ(svg.titles_by_class.at("ec").size(), report["ec"]["transactions"].size());
  EXPECT_FALSE(svg.titles_by_class.at("list").empty());
}

// The driver spends simulated time only inside the calls the firmware makes into it, and a hook
// only inside the callback that runs its list.
TEST(Timeline, HooksAreTimedInsideTheirCallbacksAndCallbacksAddUpToTheBoot) {
  const json report = scenario::ReportOf(scenario::BootRecordOf(profile::DefaultProfile()), true);
  const json& timing = report["timing"];
  uint64_t callbacks_ns = 0;
  json parent;
  for (const json& c : timing["calls"]) {
    EXPECT_TRUE(c["returned"].get<bool>()) << c["name"];
    const uint64_t start = c["sim_start_ns"], length = c["sim_ns"];
    if (c["depth"] == 0) {
      EXPECT_EQ(c["kind"], "callback");
      callbacks_ns += length;
      parent = c;
      continue;
    }
    ASSERT_FALSE(parent.is_null());
    EXPECT_EQ(c["kind"], "hook");
    EXPECT_GE(start, parent["sim_start_ns"].get<uint64_t>());
    EXPECT_LE(start + length,
              parent["sim_start_ns"].get<uint64_t>() + parent["sim_ns"].get<uint64_t>());
    EXPECT_LE(c["host_ns"].get<uint64_t>(), parent["host_ns"].get<uint64_t>());
  }
  EXPECT_EQ(callbacks_ns, timing["sim_ns"].get<uint64_t>());
  EXPECT_EQ(timing["sim_ns"].get<uint64_t>() / 1000, report["time_us"].get<uint64_t>());
  EXPECT_EQ(timing["calls"].size(), report["hooks"].size());
}

// A dead EC: its status port is polled until every attempt runs out, a microsecond a poll, and
// that time is spent inside the hooks that talk to the EC.
TEST(Timeline, ADeadEcsPollsAreTheHooksTime) {
  const json report =
      scenario::Boot(profile::LoadProfile(scenario::ProfilePath("dead-ec.toml").string()))[0];
  const json& timing = report["timing"];
  uint64_t status_reads = 0;
  for (const json& p : report["port_io"]["ports"]) {
    if (p["port"] == report["ec"]["command_port"].get<std::string>().replace(0, 2, "0x00")) {
      status_reads = p["reads"];
    }
  }
  EXPECT_GE(status_reads, 5u * 65536);  // five attempts of one transaction at least
  uint64_t hooks_ns = 0;
  for (const json& c : CallsOfKind(report, "hook")) hooks_ns += c["sim_ns"].get<uint64_t>();
  EXPECT_GE(hooks_ns, status_reads * 1000);
  EXPECT_LE(hooks_ns, timing["sim_ns"].get<uint64_t>());
}

}  // namespace
