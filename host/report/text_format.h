// The pieces the text report is written with: headings, durations, counts, callback names,
// dmpstore-style hex dumps and aligned columns, all written in place through a TextOut. The
// string forms of a few are for the other views (the timeline).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boot/boot_record.h"
#include "report/text_out.h"

namespace sim {

struct TextOptions {
  bool verbose = false;  // every EC transaction, every port, every structure, whole hex dumps
  bool timing = false;   // host times beside simulated ones
};

// A section's heading: a blank line, then "== title ==". A title made of pieces is written
// between kHeadingStart and kHeadingEnd.
inline constexpr std::string_view kHeadingStart = "\n== ", kHeadingEnd = " ==\n";
void Heading(TextOut& out, std::string_view title);

// A duration as a person reads it: "0 us", "387 us", "25.544 ms", "9.830 s".
std::string Duration(uint64_t ns);
// A count with thousands separated: 9,830,400.
std::string Count(uint64_t n);

// A callback or hook as the report names it: "RunReadyToBootHooks (TPL 8)" or
// "ReadyToBootHookList #5 ProgramPlatformOnReadyToBoot".
struct AsCallName {
  const TraceRecord& call;
};
TextOut& operator<<(TextOut& out, AsCallName name);
std::string CallName(const TraceRecord& call);

// A GUID in the registry form: "{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}".
struct AsGuid {
  const EFI_GUID& guid;
};
TextOut& operator<<(TextOut& out, AsGuid guid);

// Bytes as dmpstore shows them: lines of 16, offset, hex and an ASCII column; a line equal to the
// one before as "*" (as hexdump does); at most `max_lines` lines (at least one), the last of them
// followed by a count of what is left. Each line starts with `indent` and ends with a newline.
void WriteHexDump(TextOut& out, const Bytes& data, size_t max_lines, std::string_view indent);

// Cells in columns, each but a row's last padded to the widest cell of its column and followed
// by `gap`. The cells are written straight into the text, a row ending with its newline, and
// widened in place when the table ends.
class TextColumns {
 public:
  explicit TextColumns(TextOut& out, std::string_view gap = "  ");
  TextColumns(const TextColumns&) = delete;
  TextColumns& operator=(const TextColumns&) = delete;

  // Begins the next cell of the row; its text is what is written to the TextOut until the next
  // cell or the row's end.
  TextOut& Cell();
  void EndRow();
  // Ends the row being written, if any, and pads every cell of the table.
  void End();

 private:
  struct Placed {
    size_t start = 0, end = 0;
    size_t column = 0;
  };
  void CloseCell();

  TextOut& out_;
  std::string_view gap_;
  std::vector<Placed> cells_;
  size_t row_cells_ = 0;  // cells begun in the row being written
};

}  // namespace sim

namespace sim {

// The innermost callback or hook that was running at simulated time `ns` (a hook before its
// callback), or null when none was.
const TraceRecord* CallAt(const BootRecord& r, uint64_t ns);

// CallAt for times that rise, as a boot's EC transactions do: the calls running at the time are
// followed as it rises, so each answer looks at the few calls open at once instead of every call.
// A time below the one before (or calls not in the order they began) is answered by CallAt.
class CallsAt {
 public:
  explicit CallsAt(const BootRecord& r);
  const TraceRecord* At(uint64_t ns);

 private:
  const std::vector<TraceRecord>& calls_;
  bool in_start_order_ = true;
  uint64_t last_ns_ = 0;      // the highest time asked so far
  size_t started_ = 0;        // the calls before it began at or before last_ns_
  std::vector<size_t> open_;  // of those, the ones still running at last_ns_, in order
};

}  // namespace sim
