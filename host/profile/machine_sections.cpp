// [machine], [cmos], [rtc], [pm_timer], [boot] and [faults]: the small fixed-shape sections.
#include "profile/byte_values.h"
#include "profile/sections.h"

namespace profile {
namespace {

// A missing key leaves `out` as it was. The upper bound goes to Unsigned, so only the lower one is
// compared here: month = 0 fails with "value 0 out of range 1..12".
template <typename T>
void ReadInRange(TableReader& reader, std::string_view key, uint64_t min, uint64_t max, T& out) {
  const auto value = reader.Unsigned(key, max);
  if (!value) return;
  if (*value < min) {
    reader.FailAt(key, "value " + std::to_string(*value) + " out of range " + std::to_string(min) +
                           ".." + std::to_string(max));
  }
  // The cast loses nothing as long as the caller's max fits T; the year, up to 2099, needs its
  // 16-bit field.
  out = static_cast<T>(*value);
}

const toml::table& SectionTable(const Source& source, const toml::node& node, const char* name) {
  return NodeTable(source, name, node);
}

}  // namespace

// The name changes only when the key is present, so a profile can set one property and keep the
// rest from the file it includes.
void ApplyMachine(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, SectionTable(source, node, "machine"), "machine");
  if (auto name = reader.String("name")) profile.name = *name;
  reader.Read("straps", profile.straps, 0xFF);
  reader.ReadBool("cmos_upper_bank", profile.decoding.cmos_upper_bank);
  reader.ReadBool("pci_window", profile.decoding.pci_window);
  reader.Read("unassigned_memory", profile.decoding.unassigned_memory, 0xFF);
  reader.Finish();
}

// Works without a TableReader because the keys besides `raw` are byte offsets, which ApplyByteMap
// handles; it is told the name "raw" to pass over.
void ApplyCmos(const Source& source, const toml::node& node, Profile& profile) {
  const toml::table& table = SectionTable(source, node, "cmos");
  if (const toml::node* raw = table.get("raw")) {
    const Bytes bytes = ParseHex(source, "cmos.raw", *raw);
    // The size is checked before the copy, which would otherwise run past the array. A shorter
    // image is fine: 16 bytes set offsets 0x00 to 0x0F and leave the others alone.
    if (bytes.size() > profile.cmos.size()) {
      Fail(source, "cmos.raw", "CMOS holds 256 bytes, raw gives " + std::to_string(bytes.size()),
           raw);
    }
    std::copy(bytes.begin(), bytes.end(), profile.cmos.begin());
  }
  // Claims start after the raw copy, so byte overrides may change bytes the image has set.
  ByteClaims claims(profile.cmos.size());
  ApplyByteMap(source, "cmos", table, profile.cmos, claims, "raw");
}

// Values are plain binary, not BCD, and each field is checked by itself, not against the others.
void ApplyRtc(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, SectionTable(source, node, "rtc"), "rtc");
  RealTimeClock& rtc = profile.rtc;
  ReadInRange(reader, "seconds", 0, 59, rtc.seconds);
  ReadInRange(reader, "minutes", 0, 59, rtc.minutes);
  ReadInRange(reader, "hours", 0, 23, rtc.hours);
  ReadInRange(reader, "day_of_week", 1, 7, rtc.day_of_week);
  ReadInRange(reader, "day", 1, 31, rtc.day);
  ReadInRange(reader, "month", 1, 12, rtc.month);
  ReadInRange(reader, "year", 1900, 2099, rtc.year);
  reader.Finish();
}

void ApplyPmTimer(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, SectionTable(source, node, "pm_timer"), "pm_timer");
  reader.Read("port", profile.pm_timer.port, 0xFFFF);
  // The limit of 32 alone would let 28 through, hence the second test for the two real widths.
  if (auto width = reader.Unsigned("width", 32)) {
    if (*width != 24 && *width != 32) reader.FailAt("width", "width must be 24 or 32");
    profile.pm_timer.width = static_cast<uint8_t>(*width);
  }
  reader.ReadBool("stuck", profile.pm_timer.stuck);
  reader.Finish();
}

// Zero ready-to-boot signals is a valid setting; 64 is the upper limit.
void ApplyBoot(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, SectionTable(source, node, "boot"), "boot");
  reader.Read("ready_to_boot_signals", profile.ready_to_boot_signals, 64);
  reader.ReadBool("legacy_boot", profile.legacy_boot);
  reader.Finish();
}

// Fills whichever fault set it is given, not just the profile's own. It calls Finish() itself, so
// a caller must take any further keys of the table beforehand.
void ReadFirmwareFaults(TableReader& reader, FirmwareFaults& faults) {
  reader.Read("fail_allocation", faults.fail_allocation, UINT32_MAX);
  reader.Read("fail_set_variable", faults.fail_set_variable, UINT32_MAX);
  reader.Read("fail_create_event", faults.fail_create_event, UINT32_MAX);
  reader.Read("fail_protocol_call", faults.fail_protocol_call, UINT32_MAX);
  reader.Finish();
}

// No Finish() here, as ReadFirmwareFaults ends with it.
void ApplyFaults(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, SectionTable(source, node, "faults"), "faults");
  ReadFirmwareFaults(reader, profile.faults);
}

}  // namespace profile
