// The pieces the text report is written with: headings, durations, quoted machine texts,
// dmpstore-style hex dumps and aligned columns.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "boot/boot_record.h"

namespace sim {

struct TextOptions {
  bool verbose = false;  // every EC transaction, every port, every structure, whole hex dumps
  bool timing = false;   // host times beside simulated ones
};

void Heading(std::ostream& out, const std::string& title);
// A duration as a person reads it: "0 us", "387 us", "25.544 ms", "9.830 s".
std::string Duration(uint64_t ns);
// A count with thousands separated: 9,830,400.
std::string Count(uint64_t n);
// "1 transaction", "2 transactions".
std::string Plural(uint64_t n, const std::string& one, const std::string& many);
// A machine text between double quotes, as it is (its bytes outside printable ASCII already \xNN).
std::string Quote(const std::string& text);
// Bytes as dmpstore shows them: lines of 16, offset, hex and an ASCII column; a line equal to the
// one before as "*" (as hexdump does); at most `max_lines` lines, the last of them followed by
// a count of what is left.
std::vector<std::string> HexDump(const Bytes& data, size_t max_lines);
// Cells in columns, each padded to the widest cell of its column.
std::vector<std::string> Columns(const std::vector<std::vector<std::string>>& rows,
                                 const std::string& gap = "  ");
// A callback or hook as the report names it: "RunReadyToBootHooks (TPL 8)" or
// "ReadyToBootHookList #5 ProgramPlatformOnReadyToBoot".
std::string CallName(const TraceRecord& call);

}  // namespace sim

namespace sim {

// The innermost callback or hook that was running at simulated time `ns` (a hook before its
// callback), or null when none was.
const TraceRecord* CallAt(const BootRecord& r, uint64_t ns);

}  // namespace sim
