// The host's SMBIOS update modes and record layout against the driver's editor.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "decode/smbios_update_modes.h"
#include "smbios/smbios_editor.h"

namespace {

// Compares the two sides over all 256 one-byte modes, so values that neither side defines must
// also get the same width from both.
TEST(SmbiosUpdateModes, WidthsAndTextModesEqualTheDriversForEveryMode) {
  for (uint64_t mode = 0; mode < 256; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(decode::SmbiosUpdateFieldWidth(mode), SmbiosUpdateFieldWidth(mode));
    EXPECT_EQ(decode::IsSmbiosTextMode(mode),
              mode == SmbiosUpdateString || mode == SmbiosUpdateOemString);
  }
  // Modes are 64 bits wide. The first value holds a valid mode in its low 32 bits, so a host that
  // cut the mode down to 32 bits would take it for SmbiosUpdateByte. Both values must have width 0
  // and not be text.
  for (uint64_t mode : {1ULL << 32 | SmbiosUpdateByte, ~0ULL}) {
    EXPECT_EQ(decode::SmbiosUpdateFieldWidth(mode), 0u);
    EXPECT_FALSE(decode::IsSmbiosTextMode(mode));
  }
  EXPECT_STREQ(decode::SmbiosUpdateModeName(7), "unknown (written back unchanged)");
}

// The host keeps its own copies of these constants, so a value renumbered on one side only fails
// here.
TEST(SmbiosUpdateModes, ValuesRecordLayoutAndPositionsAreTheDrivers) {
  // Host value, driver value: every mode and every result.
  const std::pair<uint64_t, uint64_t> values[] = {
      {decode::kSmbiosUpdateString, SmbiosUpdateString},
      {decode::kSmbiosUpdateByte, SmbiosUpdateByte},
      {decode::kSmbiosUpdateWord, SmbiosUpdateWord},
      {decode::kSmbiosUpdate16Bytes, SmbiosUpdate16Bytes},
      {decode::kSmbiosUpdateOemString, SmbiosUpdateOemString},
      {decode::kSmbiosUpdate8Bytes, SmbiosUpdate8Bytes},
      {decode::kSmbiosUpdateWritten, SmbiosUpdateWritten},
      {decode::kSmbiosUpdateNoStructure, SmbiosUpdateNoStructure},
      {decode::kSmbiosUpdateMalformed, SmbiosUpdateMalformed},
      {decode::kSmbiosUpdateOutsideFormatted, SmbiosUpdateOutsideFormatted},
      {decode::kSmbiosUpdateNoSuchString, SmbiosUpdateNoSuchString},
      {decode::kSmbiosUpdateTooLong, SmbiosUpdateTooLong},
      {decode::kSmbiosUpdateNoMemory, SmbiosUpdateNoMemory},
      {decode::kSmbiosUpdateNoData, SmbiosUpdateNoData},
      {decode::kSmbiosUpdateNotStored, SmbiosUpdateNotStored},
  };
  for (const auto& [host, driver] : values) EXPECT_EQ(host, driver);
  // Checked at compile time, as the layout below is: a difference stops the build before a test
  // runs.
  static_assert(decode::kSmbiosUpdatePositions == SMBIOS_UPDATE_POSITIONS);
  using Host = decode::SmbiosUpdateRecord;
  // Equal offsets and an equal total size would still let one result be narrower, with padding
  // after it, so the size of that field is compared too.
  static_assert(sizeof(Host) == sizeof(SMBIOS_UPDATE_CALL) &&
                offsetof(Host, data) == offsetof(SMBIOS_UPDATE_CALL, Data) &&
                offsetof(Host, mode) == offsetof(SMBIOS_UPDATE_CALL, Mode) &&
                offsetof(Host, position) == offsetof(SMBIOS_UPDATE_CALL, Position) &&
                offsetof(Host, type) == offsetof(SMBIOS_UPDATE_CALL, Type) &&
                offsetof(Host, target) == offsetof(SMBIOS_UPDATE_CALL, Target) &&
                offsetof(Host, result) == offsetof(SMBIOS_UPDATE_CALL, Result) &&
                sizeof(SMBIOS_UPDATE_CALL::Result) == sizeof(Host::result));
  // The driver's value goes into the host's function, which ties number and text together. The
  // next number up must already be unknown.
  EXPECT_STREQ(decode::SmbiosUpdateResultName(SmbiosUpdateNotStored),
               "refused by the SMBIOS protocol");
  EXPECT_STREQ(decode::SmbiosUpdateResultName(SmbiosUpdateNotStored + 1), "unknown result");
}

}  // namespace
