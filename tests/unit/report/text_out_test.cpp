// The text report's appender and the pieces written with it, against the printf and stream
// forms they replaced: durations (printf's "%.3f", ties and the largest values too), counts (a
// stream with a grouping locale), hex numbers, integers, dmpstore-style dumps and aligned
// columns; and the calls followed through rising times against the plain search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "report/text_format.h"
#include "report/text_out.h"

namespace {

using sim::TextOut;

template <typename Piece>
std::string Written(const Piece& piece) {
  TextOut out;
  out << piece;
  return std::string(out.Text());
}

// The duration as the report wrote it with printf.
std::string PrintfDuration(uint64_t ns) {
  char text[48];
  if (ns < 1'000'000) {
    std::snprintf(text, sizeof text, "%llu us", static_cast<unsigned long long>((ns + 500) / 1000));
  } else if (ns < 1'000'000'000) {
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(ns) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
  }
  return text;
}

TEST(TextOut, DurationsReadAsPrintfWroteThem) {
  std::vector<uint64_t> values = {
      0,
      499,
      500,
      999'499,
      999'500,
      999'999,
      1'000'000,
      1'000'499,
      1'000'500,  // a tie printf rounds from its double
      1'062'500,
      1'063'500,  // ties a double holds exactly: to even
      25'544'000,
      999'999'499,
      999'999'500,
      999'999'999,
      1'000'000'000,
      1'000'500'000,
      1'062'500'000,
      9'830'400'000,
      999'999'999'999'999,
      1'000'000'000'000'000,  // the last worked out exactly, then printf
      (uint64_t{1} << 53) + 1,
      UINT64_MAX};
  std::mt19937_64 random(19);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t limit = uint64_t{1} << (random() % 64);
    const uint64_t ns = random() % limit;
    values.push_back(ns);
    values.push_back(ns - ns % 1000 + 500);           // half-way in milliseconds
    values.push_back(ns - ns % 1'000'000 + 500'000);  // and in seconds
  }
  for (uint64_t ns : values) {
    EXPECT_EQ(Written(sim::AsDuration{ns}), PrintfDuration(ns)) << ns;
    EXPECT_EQ(sim::Duration(ns), PrintfDuration(ns)) << ns;
  }
}

// Thousands separated by a stream whose locale groups digits by three with ','.
struct Thousands : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(TextOut, CountsAndIntegersReadAsAStreamWroteThem) {
  std::ostringstream grouped;
  grouped.imbue(std::locale(grouped.getloc(), new Thousands));
  std::vector<uint64_t> values = {0, 9, 999, 1000, 65535, 65536, 9'830'400, UINT64_MAX};
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) values.push_back(random() >> (random() % 64));
  for (uint64_t n : values) {
    grouped.str("");
    grouped << n;
    EXPECT_EQ(Written(sim::AsCount{n}), grouped.str()) << n;
    EXPECT_EQ(sim::Count(n), grouped.str()) << n;
    EXPECT_EQ(Written(n), std::to_string(n));
    const auto signed_value = static_cast<int64_t>(n);
    EXPECT_EQ(Written(signed_value), std::to_string(signed_value));
  }
  EXPECT_EQ(Written(INT_MIN), std::to_string(INT_MIN));
  EXPECT_EQ(Written(uint16_t{65535}), "65535");
  EXPECT_EQ(Written(sim::AsPlural{1, "byte", "bytes"}), "1 byte");
  EXPECT_EQ(Written(sim::AsPlural{1024, "byte", "bytes"}), "1,024 bytes");
}

TEST(TextOut, HexNumbersReadAsPrintfWroteThem) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 2000; ++i) {
    const uint64_t value = random() >> (random() % 64);
    const int digits = static_cast<int>(random() % 65);
    char expected[80];
    std::snprintf(expected, sizeof expected, "0x%0*" PRIX64, digits, value);
    EXPECT_EQ(Written(sim::InHex(value, digits)), expected) << value << " " << digits;
    EXPECT_EQ(sim::HexByte(value, digits), expected);
  }
  EXPECT_EQ(Written(sim::InHex(0xAB)), "0xAB");
  EXPECT_EQ(Written(sim::InHex(5, 100)), "0x" + std::string(63, '0') + "5");  // at most 64 digits
  const uint8_t bytes[] = {0x00, 0x7F, 0xA5, 0xFF};
  EXPECT_EQ(Written(sim::InHexBytes{bytes, 4}), "007FA5FF");
  EXPECT_EQ(Written(sim::AsPrintable{bytes, 4}), "....");
}

// The dump as the report wrote it: a string a line, through printf.
std::vector<std::string> PrintfDump(const std::vector<uint8_t>& data, size_t max_lines) {
  std::vector<std::string> lines;
  bool starred = false;
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t n = std::min<size_t>(16, data.size() - at);
    const bool same = at >= 16 && n == 16 &&
                      std::equal(data.begin() + at, data.begin() + at + 16, data.begin() + at - 16);
    if (same && at + 16 < data.size()) {
      if (!starred) lines.push_back("*");
      starred = true;
      continue;
    }
    starred = false;
    if (lines.size() >= max_lines) {
      const size_t rest = data.size() - at;
      std::ostringstream more;
      more.imbue(std::locale(more.getloc(), new Thousands));
      more << "  ... " << rest << (rest == 1 ? " more byte" : " more bytes");
      lines.back() += more.str();
      break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%08zX:", at);
    std::string line = text, ascii;
    for (size_t i = 0; i < 16; ++i) {
      if (i >= n) {
        line += "   ";
        continue;
      }
      std::snprintf(text, sizeof text, "%c%02X", i == 8 ? '-' : ' ', data[at + i]);
      line += text;
      ascii += data[at + i] >= 0x20 && data[at + i] < 0x7F ? static_cast<char>(data[at + i]) : '.';
    }
    lines.push_back(line + "  *" + ascii + "*");
  }
  return lines;
}

TEST(TextOut, HexDumpsReadAsPrintfWroteThem) {
  std::mt19937 random(11);
  std::vector<std::vector<uint8_t>> inputs = {
      {},
      {0x41},
      std::vector<uint8_t>(16, 0),
      std::vector<uint8_t>(17, 0x20),
      std::vector<uint8_t>(415, 0),    // lines equal to the one before, starred
      std::vector<uint8_t>(32, 0x7F),  // the last line equal to the one before: written
  };
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> data(random() % 300);
    // Bytes from a few values, so that equal lines come often.
    for (uint8_t& b : data) b = static_cast<uint8_t>(random() % 3 == 0 ? random() : 0);
    inputs.push_back(data);
  }
  for (const auto& data : inputs) {
    for (size_t max_lines : {size_t{1}, size_t{2}, size_t{5}, SIZE_MAX}) {
      std::string expected;
      for (const std::string& line : PrintfDump(data, max_lines)) expected += "  > " + line + "\n";
      TextOut out;
      sim::WriteHexDump(out, data, max_lines, "  > ");
      EXPECT_EQ(out.Text(), expected) << data.size() << " bytes, " << max_lines << " lines";
    }
  }
}

// Rows of cells laid out by a stream: each cell but a row's last left-aligned in its column's
// width, then the gap.
std::string StreamColumns(const std::vector<std::vector<std::string>>& rows,
                          const std::string& gap) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::ostringstream out;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i + 1 < row.size()) {
        out << std::left << std::setw(static_cast<int>(widths[i])) << row[i] << gap;
      } else {
        out << row[i];
      }
    }
    out << '\n';
  }
  return out.str();
}

TEST(TextOut, ColumnsAlignAsAStreamAlignsThem) {
  std::mt19937 random(5);
  std::vector<std::vector<std::vector<std::string>>> tables = {
      {},
      {{"  [entry]"}, {"    PlatformDriverEntryPoint (TPL 4)", "  25.544 ms"}, {"    x", "0 us"}},
      {{"", "", ""}, {"a"}, {}, {"bb", "", "c"}},
  };
  for (int i = 0; i < 100; ++i) {
    std::vector<std::vector<std::string>> rows(random() % 40);
    for (auto& row : rows) {
      row.resize(random() % 6);
      for (auto& cell : row)
        cell = std::string(random() % 30, static_cast<char>('a' + random() % 26));
    }
    tables.push_back(rows);
  }
  for (const auto& rows : tables) {
    for (const std::string gap : {"  ", "   "}) {
      TextOut out;
      out << "before\n";
      sim::TextColumns table(out, gap);
      for (const auto& row : rows) {
        for (const std::string& cell : row) table.Cell() << cell;
        table.EndRow();
      }
      table.End();
      out << "after\n";
      EXPECT_EQ(out.Text(), "before\n" + StreamColumns(rows, gap) + "after\n");
    }
  }
}

TEST(TextOut, InsertMovesWhatFollows) {
  TextOut out(4);
  out << "  ! one\n  ! two\n";
  out.Insert(0, "Warnings (2):\n");
  out.Insert(out.Size(), "end");
  // Empty views (whose data may be null) add nothing, wherever they go.
  out << std::string_view();
  out.Insert(3, std::string_view());
  char* end = sim::PutText(out.Room(1), std::string_view());
  out.Advance(end);
  EXPECT_EQ(out.Text(), "Warnings (2):\n  ! one\n  ! two\nend");
}

// Calls as a boot's trace has them: in the order they began, hooks inside callbacks, some of
// them taking no time and some never returning.
std::vector<sim::TraceRecord> RandomCalls(std::mt19937& random) {
  std::vector<sim::TraceRecord> calls;
  uint64_t ns = 0;
  for (int i = 0, n = static_cast<int>(random() % 30); i < n; ++i) {
    sim::TraceRecord c{};
    c.kind = sim::TraceRecord::kCallback;
    c.depth = static_cast<int>(random() % 3);
    ns += random() % 4 == 0 ? 0 : random() % 50;
    c.sim_start_ns = ns;
    c.sim_end_ns = random() % 5 == 0 ? ns : ns + random() % 200;
    calls.push_back(c);
  }
  return calls;
}

TEST(CallsAt, AnswersAsTheSearchOfEveryCall) {
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    sim::BootRecord r;
    r.calls = RandomCalls(random);
    if (round % 10 == 0 && r.calls.size() > 2) std::swap(r.calls.front(), r.calls.back());
    sim::CallsAt calls(r);
    uint64_t ns = 0;
    for (int i = 0; i < 100; ++i) {
      // Mostly rising, as transactions are; now and then back in time.
      ns = random() % 8 == 0 ? random() % (ns + 1) : ns + random() % 20;
      EXPECT_EQ(calls.At(ns), sim::CallAt(r, ns)) << "round " << round << " at " << ns;
    }
  }
}

}  // namespace
