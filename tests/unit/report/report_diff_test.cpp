// Two reports compared: arrays aligned so that one missing element is one difference, each
// difference said in the report's terms, and hostile text refused or bounded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "report/report_diff.h"
#include "report/report_diff_align.h"

namespace {

using nlohmann::json;

std::string Text(const sim::ReportDiff& diff) {
  std::ostringstream out;
  sim::WriteDiffText(diff, out, true);
  return out.str();
}

json Transaction(const char* kind, const char* offset, const char* value, int time_us) {
  return {{"kind", kind},       {"command", std::string(kind) == "read" ? "0x80" : "0x81"},
          {"offset", offset},   {"value", value},
          {"time_us", time_us}, {"completed", true}};
}

TEST(AlignSequences, PairsALongestCommonSubsequence) {
  struct Case {
    std::vector<uint64_t> a, b;
    std::vector<std::pair<size_t, size_t>> pairs;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, {1, 3, 4}, {{0, 0}, {2, 1}, {3, 2}}},        // one missing in the middle
      {{1, 2, 3}, {0, 1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}},        // one added at the front
      {{5, 1, 2, 9, 3}, {1, 7, 2, 3}, {{1, 0}, {2, 2}, {4, 3}}},  // both sides changed
      {{1, 2}, {3, 4}, {}},
      {{}, {1}, {}},
  };
  for (const Case& c : cases) {
    const sim::Alignment alignment = sim::AlignSequences(c.a, c.b, 1 << 20);
    EXPECT_TRUE(alignment.aligned);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t k = 0; k < alignment.prefix; ++k) pairs.emplace_back(k, k);
    pairs.insert(pairs.end(), alignment.pairs.begin(), alignment.pairs.end());
    for (size_t k = alignment.suffix; k > 0; --k)
      pairs.emplace_back(c.a.size() - k, c.b.size() - k);
    EXPECT_EQ(pairs, c.pairs);
  }
}

// Past the bound only the common ends are paired, and the caller is told.
TEST(AlignSequences, AMiddleTooLongToAlignLeavesOnlyTheCommonEnds) {
  const std::vector<uint64_t> a{1, 2, 3, 4, 5, 6, 9}, b{1, 6, 5, 4, 3, 2, 9};
  const sim::Alignment bounded = sim::AlignSequences(a, b, 16);
  EXPECT_FALSE(bounded.aligned);
  EXPECT_EQ(bounded.prefix, 1u);
  EXPECT_EQ(bounded.suffix, 1u);
  EXPECT_TRUE(bounded.pairs.empty());
  EXPECT_TRUE(sim::AlignSequences(a, b, 64).aligned);
}

// The battery's reads left out of B: one missing transaction is one difference, the later ones
// only moved in time, and the read that answered otherwise is one changed value.
TEST(DiffReports, OneMissingTransactionIsOneDifference) {
  json a = {{"ec",
             {{"transactions",
               {Transaction("read", "0xFA", "0x30", 100), Transaction("read", "0xA4", "0x01", 115),
                Transaction("read", "0x69", "0x40", 130), Transaction("write", "0x43", "0x10", 145),
                Transaction("read", "0x71", "0x0F", 160)}}}}};
  json b = {
      {"ec",
       {{"transactions",
         {Transaction("read", "0xFA", "0x30", 100), Transaction("read", "0xA4", "0x00", 115),
          Transaction("write", "0x43", "0x10", 130), Transaction("read", "0x71", "0x0F", 145)}}}}};
  const sim::ReportDiff diff = sim::DiffReports(a, b);
  const sim::DiffTally& tally = diff.areas.at("ec").sequences.at("transactions");
  EXPECT_EQ(tally.only_a, 1u);
  EXPECT_EQ(tally.only_b, 0u);
  EXPECT_EQ(tally.changed, 1u);
  EXPECT_EQ(tally.moved, 2u);
  const std::string text = Text(diff);
  EXPECT_NE(text.find("EC read 0x80 offset 0x69 only in A"), std::string::npos) << text;
  EXPECT_NE(text.find("EC read 0x80 offset 0xA4: value 0x01 -> 0x00"), std::string::npos) << text;
  EXPECT_NE(text.find("times moved in 2"), std::string::npos) << text;
  EXPECT_EQ(text.find("/ec"), std::string::npos) << "no JSON pointers: " << text;
}

// Elements are named as the report names them, a hex field by its bytes, a missing area as
// missing; each difference once.
TEST(DiffReports, DifferencesAreSaidInTheReportsTerms) {
  const std::string guid = "{EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9}";
  std::string data(0x80 * 2, '0');
  json a = {{"variable_store", {{{"name", "Setup"}, {"guid", guid}, {"data", data}}}},
            {"battery", {{"present", true}, {"chemistry", "LION"}}},
            {"machine", "a"}};
  data[0x59 * 2 + 1] = '1';
  json b = {{"variable_store", {{{"name", "Setup"}, {"guid", guid}, {"data", data}}}},
            {"battery", {{"present", false}}},
            {"machine", "a"},
            {"halt", {{"at", "x"}}}};
  const sim::ReportDiff diff = sim::DiffReports(a, b);
  const std::string text = Text(diff);
  for (const std::string& line :
       {"variable Setup " + guid + ": data byte 0x59: 00 -> 01",
        std::string("battery: present true -> false, chemistry LION only in A"),
        std::string("halt: only in B")}) {
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(diff.areas.count("machine"), 0u);
  EXPECT_EQ(diff.total, 4u) << text;
  EXPECT_EQ(text.find("machine"), std::string::npos) << text;
}

// Elements left between matches pair up by what names them, whatever their order of fields;
// identical lines in a row are shown once with their count.
TEST(DiffReports, ElementsBetweenMatchesPairByName) {
  json a = {{"smbios_writes", json::array()}}, b = {{"smbios_writes", json::array()}};
  for (int i = 0; i < 4; ++i) {
    a["smbios_writes"].push_back({{"type", 22}, {"size", 72}});
    b["smbios_writes"].push_back({{"type", 22}, {"size", 108}});
  }
  a["smbios_writes"].push_back({{"type", 1}, {"size", 5}});
  const sim::ReportDiff diff = sim::DiffReports(a, b);
  const std::string text = Text(diff);
  EXPECT_NE(text.find("SMBIOS write type 22: size 72 -> 108 (x4)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SMBIOS write type 1 only in A\n"), std::string::npos) << text;
  EXPECT_EQ(diff.areas.at("smbios_writes").sequences.at("smbios_writes").changed, 4u);
}

// However many elements differ, an area lists a bounded number and counts the rest, and the
// text shows a few per area unless asked for all.
TEST(DiffReports, TheListingIsBoundedAndTheSummaryCountsEverything) {
  json a = {{"cmos", json::array()}}, b = {{"cmos", json::array()}};
  json fields_a = json::object(), fields_b = json::object();
  for (int i = 0; i < 1000; ++i) {
    a["cmos"].push_back({{"index", i}, {"after", "0x00"}});
    b["cmos"].push_back({{"index", i}, {"after", "0x01"}});
    fields_a[std::to_string(i)] = i;
    fields_b[std::to_string(i)] = i + 1;
  }
  a["nvs"] = fields_a;
  b["nvs"] = fields_b;
  const sim::ReportDiff diff = sim::DiffReports(a, b);
  EXPECT_EQ(diff.total, 2000u);
  EXPECT_EQ(diff.areas.at("cmos").sequences.at("cmos").changed, 1000u);
  EXPECT_EQ(diff.areas.at("cmos").unlisted, 1000u - sim::kMaxListedPerArea);
  EXPECT_EQ(diff.areas.at("nvs").fields.size(), sim::kMaxListedPerArea);
  EXPECT_EQ(diff.areas.at("nvs").unlisted, 1000u - sim::kMaxListedPerArea);
  EXPECT_EQ(diff.differences.size(), sim::kMaxListedPerArea);
  std::ostringstream brief;
  sim::WriteDiffText(diff, brief);
  EXPECT_NE(brief.str().find("  ... " + std::to_string(sim::kMaxListedPerArea - sim::kTextPerArea) +
                             " more (--all lists them)"),
            std::string::npos)
      << brief.str();
}

// Alignment work is bounded for the whole comparison, not only per array: once it is spent,
// the arrays left are compared by position, each with a note.
TEST(DiffReports, AlignmentWorkIsBoundedAcrossArrays) {
  constexpr int kElements = 2800;  // each array's table: nearly kMaxAlignCells
  json a = json::object(), b = json::object();
  const size_t arrays = sim::kMaxAlignWork / (kElements * kElements) + 2;
  for (size_t k = 0; k < arrays; ++k) {
    const std::string area = "area" + std::to_string(100 + k);
    for (int i = 0; i < kElements; ++i) {
      a[area].push_back(i);
      b[area].push_back(-i - 1);  // nothing in common: every table is filled
    }
  }
  const sim::ReportDiff diff = sim::DiffReports(a, b);
  std::vector<std::string> noted;
  for (const sim::ReportDifference& d : diff.differences) {
    if (d.kind == sim::DiffKind::kNote) noted.push_back(d.area);
  }
  // Each array takes two tables (its elements, then the gap's names): the budget runs out
  // part way, and every array after that is noted.
  ASSERT_FALSE(noted.empty());
  ASSERT_LT(noted.size(), arrays);
  for (size_t k = 0; k < noted.size(); ++k) {
    EXPECT_EQ(noted[k], "area" + std::to_string(100 + arrays - noted.size() + k));
  }
}

// The parse gives what the library's own parser gives, arrays sized by the first pass; text
// nested past the bound is refused before it is parsed, brackets inside strings not counted.
TEST(ParseReportText, ParsesAsTheLibraryDoesAndBoundsTheNesting) {
  for (const char* text : {R"({"hooks": [], "a": [1, [2, 3], {"b": [4]}, "x,]", "\"[,"], "c": {}})",
                           R"( [ [ ] , [ [ 1 ] ] , "" ] )",
                           R"({"k": "[[[[", "n": -1.5e3, "t": true, "z": null})", "[1,2,3]", "7"}) {
    EXPECT_EQ(sim::ParseReportText(text, "r.json"), json::parse(text)) << text;
  }
  // The first of a list only: what follows it is not parsed.
  EXPECT_EQ(sim::ParseReportText(R"([{"a": [1, 2]}, {"b": 2}])", "r.json", true),
            json::parse(R"([{"a": [1, 2]}])"));
  EXPECT_EQ(sim::ParseReportText("[7, not json", "r.json", true), json::parse("[7]"));
  EXPECT_EQ(sim::ParseReportText("[]", "r.json", true), json::array());
  EXPECT_EQ(sim::ParseReportText(R"({"a": [1, 2]})", "r.json", true),
            json::parse(R"({"a": [1, 2]})"));
  auto nested = [](size_t depth, const std::string& inside) {
    return std::string(depth, '[') + inside + std::string(depth, ']');
  };
  EXPECT_NO_THROW(sim::ParseReportText(nested(sim::kMaxReportDepth, "1"), "r.json"));
  EXPECT_NO_THROW(sim::ParseReportText("[\"" + std::string(1000, '[') + "\"]", "r.json"));
  for (const std::string& text :
       {nested(sim::kMaxReportDepth + 1, ""), nested(100000, "1"), std::string("{\"a\": [1,"),
        std::string("[1] x"), std::string("")}) {
    try {
      sim::ParseReportText(text, "r.json");
      ADD_FAILURE() << "accepted: " << text.substr(0, 40);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("r.json: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
