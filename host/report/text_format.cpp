#include "report/text_format.h"

#include <algorithm>
#include <cstdio>

namespace sim {

void Heading(std::ostream& out, const std::string& title) {
  out << "\n== " << title << " ==\n";
}

std::string Duration(uint64_t ns) {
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

std::string Count(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Plural(uint64_t n, const std::string& one, const std::string& many) {
  return Count(n) + " " + (n == 1 ? one : many);
}

std::string Quote(const std::string& text) {
  return "\"" + text + "\"";
}

std::vector<std::string> HexDump(const Bytes& data, size_t max_lines) {
  std::vector<std::string> lines;
  bool starred = false;
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t n = std::min<size_t>(16, data.size() - at);
    const bool same_as_before =
        at >= 16 && n == 16 &&
        std::equal(data.begin() + at, data.begin() + at + 16, data.begin() + at - 16);
    if (same_as_before && at + 16 < data.size()) {
      if (!starred) lines.push_back("*");
      starred = true;
      continue;
    }
    starred = false;
    if (lines.size() >= max_lines) {
      lines.back() += "  ... " + Plural(data.size() - at, "more byte", "more bytes");
      break;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zX:", at);
    std::string line = offset, ascii;
    for (size_t i = 0; i < 16; ++i) {
      if (i < n) {
        const uint8_t b = data[at + i];
        line += i == 8 ? '-' : ' ';
        line += kDigits[b >> 4];
        line += kDigits[b & 0xF];
        ascii += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
      } else {
        line += "   ";
      }
    }
    lines.push_back(line + "  *" + ascii + "*");
  }
  return lines;
}

std::vector<std::string> Columns(const std::vector<std::vector<std::string>>& rows,
                                 const std::string& gap) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size(), ' ') + gap;
    }
    lines.push_back(line);
  }
  return lines;
}

std::string CallName(const TraceRecord& call) {
  return call.kind == TraceRecord::kHook
             ? call.list + " #" + std::to_string(call.index) + " " + call.name
             : call.name + " (TPL " + std::to_string(call.tpl) + ")";
}

}  // namespace sim

namespace sim {

const TraceRecord* CallAt(const BootRecord& r, uint64_t ns) {
  const TraceRecord* best = nullptr;
  for (const TraceRecord& c : r.calls) {
    if (ns < c.sim_start_ns || ns >= std::max(c.sim_end_ns, c.sim_start_ns + 1)) continue;
    if (best == nullptr || c.depth >= best->depth) best = &c;
  }
  return best;
}

}  // namespace sim
