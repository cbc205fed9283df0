// The timing section and the timeline picture of a boot: every callback and hook timed inside
// its caller, and an SVG document that an XML parser accepts with one element per hook.
#include <expat.h>

#include <sstream>

#include "report/timeline_axis.h"
#include "report/timeline_rows.h"
#include "report/timeline_svg.h"
#include "scenario_fixture.h"

namespace {

using nlohmann::json;

// What the parser saw: the root element, per element class the tooltips of its groups, and every
// group with the class of the group it sits in, its first rectangle's width and its texts.
struct SvgGroup {
  std::string css;
  std::string parent;  // the enclosing group's class; empty at the top
  size_t parent_index = SIZE_MAX;
  std::string title;
  double rect_width = -1;  // -1: no rectangle
  std::string rect_class;
  std::vector<std::string> texts;
};

struct SvgContents {
  std::string root;
  std::string root_namespace;
  std::map<std::string, std::vector<std::string>> titles_by_class;
  std::vector<SvgGroup> groups;
  std::vector<size_t> open;              // groups being read, innermost last
  std::string* reading = nullptr;        // the title or text whose characters arrive
  std::vector<std::string> loose_texts;  // texts outside every group: the heading lines

  std::vector<const SvgGroup*> OfClass(const std::string& css) const {
    std::vector<const SvgGroup*> out;
    for (const SvgGroup& g : groups) {
      if (g.css == css) out.push_back(&g);
    }
    return out;
  }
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
  SvgGroup* group = svg->open.empty() ? nullptr : &svg->groups[svg->open.back()];
  if (element == "g") {
    const size_t parent = svg->open.empty() ? SIZE_MAX : svg->open.back();
    svg->groups.push_back(
        {attrs["class"], group != nullptr ? group->css : "", parent, "", -1, "", {}});
    svg->open.push_back(svg->groups.size() - 1);
  } else if (element == "rect" && group != nullptr && group->rect_width < 0) {
    group->rect_width = std::stod(attrs["width"]);
    group->rect_class = attrs["class"];
  } else if (element == "title" && group != nullptr) {
    svg->reading = &group->title;
  } else if (element == "text") {
    std::vector<std::string>& texts = group != nullptr ? group->texts : svg->loose_texts;
    texts.emplace_back();
    svg->reading = &texts.back();
  }
}

void OnEnd(void* data, const XML_Char* name) {
  auto* svg = static_cast<SvgContents*>(data);
  const std::string element = name;
  if (element == "g") {
    const SvgGroup& g = svg->groups[svg->open.back()];
    svg->titles_by_class[g.css].push_back(g.title);
    svg->open.pop_back();
  }
  if (element == "title" || element == "text") svg->reading = nullptr;
}

void OnText(void* data, const XML_Char* text, int length) {
  auto* svg = static_cast<SvgContents*>(data);
  if (svg->reading != nullptr) svg->reading->append(text, static_cast<size_t>(length));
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

std::string SvgOf(const sim::BootRecord& record, bool host_times = false) {
  std::ostringstream out;
  sim::WriteTimelineSvg(record, out, host_times);
  return out.str();
}

// The groups of the callbacks' and hooks' rows, in the order they are drawn.
std::vector<const SvgGroup*> CallRows(const SvgContents& svg) {
  std::vector<const SvgGroup*> rows;
  for (const SvgGroup& g : svg.groups) {
    if (g.css == "hook" || g.css == "callback") rows.push_back(&g);
  }
  return rows;
}

sim::BootRecord RecordOfProfile(const std::string& name) {
  return scenario::BootRecordOf(profile::LoadProfile(scenario::ProfilePath(name).string()));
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
  const SvgContents svg = ParseSvg(SvgOf(record));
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

struct ChartCase {
  const char* profile;
  const char* heading;  // a heading line holds this
  bool halted;
  bool axis_cut;  // the boot's waits dwarf its work
};

const ChartCase kCharts[] = {
    {"default.toml", "98 EC transactions, 0 timed out; 15 delays, 27.0 ms", false, true},
    {"dead-ec.toml", "No EC answered: its status port 0x0066 was read 9,830,400 times", false,
     false},
    {"spd-ddr2-bad-checksum.toml", "Halted at 24.7 ms in InitHookList #7 RegisterSpdCheck (entry)",
     true, false},
    {"ec-stops-answering.toml", "17 EC transactions, 1 timed out", false, true},
};

// Each call is one bar, never too narrow to see, named as it is in the record and labelled with
// its duration; each EC transaction and delay sits in the row of the innermost call running when
// it began, and that row's label counts them.
TEST(Timeline, EveryCallIsANamedBarAndEachWaitSitsInTheRowOfItsCall) {
  for (const ChartCase& c : kCharts) {
    SCOPED_TRACE(c.profile);
    const sim::BootRecord record = RecordOfProfile(c.profile);
    const SvgContents svg = ParseSvg(SvgOf(record));
    const std::vector<const SvgGroup*> rows = CallRows(svg);
    ASSERT_EQ(rows.size(), record.calls.size());
    size_t ec_seen = 0, delays_seen = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const sim::TraceRecord& call = record.calls[i];
      const SvgGroup& row = *rows[i];
      EXPECT_EQ(row.css, call.kind == sim::TraceRecord::kHook ? "hook" : "callback");
      EXPECT_GE(row.rect_width, 3.0) << call.name;
      ASSERT_EQ(row.texts.size(), 2u) << call.name;
      EXPECT_EQ(row.texts[0], call.kind == sim::TraceRecord::kHook
                                  ? "#" + std::to_string(call.index) + " " + call.name
                                  : call.name);
      EXPECT_EQ(row.texts[1].rfind(sim::ShortDuration(call.sim_end_ns - call.sim_start_ns), 0), 0u)
          << row.texts[1];
      // The waits that began while this call was the innermost one running.
      auto innermost = [&](uint64_t t) {
        if (t < call.sim_start_ns || t >= call.sim_end_ns) return false;
        for (const sim::TraceRecord& other : record.calls) {
          if (&other != &call && other.depth > call.depth && other.sim_start_ns <= t &&
              t < other.sim_end_ns) {
            return false;
          }
        }
        return true;
      };
      size_t ec = 0, timed_out = 0, delays = 0;
      for (const sim::EcTransaction& t : record.ec.transactions) {
        ec += innermost(t.time_ns) ? 1 : 0;
        timed_out += innermost(t.time_ns) && !t.completed ? 1 : 0;
      }
      for (const sim::DelaySpan& d : record.delays) delays += innermost(d.start_ns) ? 1 : 0;
      size_t ec_here = 0, delays_here = 0;
      for (const SvgGroup& g : svg.groups) {
        if (g.parent_index != static_cast<size_t>(&row - svg.groups.data())) continue;
        ec_here += g.css == "ec" ? 1 : 0;
        delays_here += g.css == "delay" ? 1 : 0;
      }
      EXPECT_EQ(ec_here, ec) << call.name;
      EXPECT_EQ(delays_here, delays) << call.name;
      if (timed_out != 0) {
        EXPECT_NE(row.texts[1].find(std::to_string(timed_out) + " timed out"), std::string::npos)
            << row.texts[1];
      }
      if (delays != 0) {
        EXPECT_NE(row.texts[1].find(std::to_string(delays) + (delays == 1 ? " delay" : " delays")),
                  std::string::npos)
            << row.texts[1];
      }
      ec_seen += ec_here;
      delays_seen += delays_here;
    }
    EXPECT_EQ(ec_seen, record.ec.transactions.size());
    EXPECT_EQ(delays_seen, record.delays.size());
  }
}

// The heading says what went wrong; a halted boot has its halt mark and the calls it never
// returned from are outlined; a boot whose waits dwarf its work has them cut out of its axis.
TEST(Timeline, TheHeadingTheHaltMarkAndTheAxisBreaksShowWhatHappened) {
  for (const ChartCase& c : kCharts) {
    SCOPED_TRACE(c.profile);
    const sim::BootRecord record = RecordOfProfile(c.profile);
    const SvgContents svg = ParseSvg(SvgOf(record));
    bool heading = false;
    for (const std::string& line : svg.loose_texts) {
      heading |= line.find(c.heading) != std::string::npos;
    }
    EXPECT_TRUE(heading) << c.heading;
    EXPECT_EQ(svg.OfClass("halt").size(), c.halted ? 1u : 0u);
    const std::vector<const SvgGroup*> rows = CallRows(svg);
    ASSERT_EQ(rows.size(), record.calls.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const SvgGroup& row = *rows[i];
      const bool open = !record.calls[i].returned;
      EXPECT_EQ(row.rect_class, open ? "bar halted" : "bar") << record.calls[i].name;
      EXPECT_EQ(row.texts.at(1).find("never returned") != std::string::npos, open);
    }
    EXPECT_EQ(!svg.OfClass("break").empty(), c.axis_cut);
  }
}

// Host times differ from run to run: the picture holds them only when asked to.
TEST(Timeline, HostTimesOnlyWhenAskedFor) {
  const sim::BootRecord record = scenario::BootRecordOf(profile::DefaultProfile());
  sim::BootRecord slower = record;
  slower.host_ns += 123'456'789;
  for (sim::TraceRecord& call : slower.calls) call.host_ns = call.host_ns * 3 + 1'000'000;
  EXPECT_EQ(SvgOf(record), SvgOf(slower));
  EXPECT_NE(SvgOf(record, true), SvgOf(slower, true));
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

namespace {

// A dead EC's waits belong to the calls that made them: every status read of the boot is in
// exactly one row, and the chart names them there.
TEST(Timeline, ADeadEcsStatusReadsAreInTheRowsThatWaited) {
  const sim::BootRecord record =
      scenario::BootRecordOf(profile::LoadProfile(scenario::ProfilePath("dead-ec.toml").string()));
  uint64_t status_reads = 0;
  for (const sim::PortCount& p : record.port_io.ports) {
    if (p.port == record.ec.command_port) status_reads = p.reads;
  }
  uint64_t in_rows = 0;
  size_t silent_rows = 0;
  for (const sim::ChartRow& row : sim::ChartRows(record)) {
    in_rows += row.unanswered_reads;
    silent_rows += row.unanswered_reads >= 65536 ? 1 : 0;
    if (row.unanswered_reads >= 65536) {
      EXPECT_EQ(row.kind, sim::ChartRow::kHook) << row.name;
      EXPECT_NE(sim::EcSummary(row).find("EC silent"), std::string::npos);
    }
  }
  EXPECT_EQ(in_rows, status_reads);
  EXPECT_GE(silent_rows, 3u);
  // A working EC is read a few times before each command, never a whole wait.
  const sim::BootRecord working = scenario::BootRecordOf(profile::DefaultProfile());
  for (const sim::ChartRow& row : sim::ChartRows(working)) {
    EXPECT_EQ(sim::EcSummary(row).find("EC silent"), std::string::npos) << row.name;
  }
}

}  // namespace
