// The driver's SMBIOS structure edits as the host reads them: the edit modes (what each writes),
// the outcomes of an update, and the layout of the record in which the driver keeps its last
// update for diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace decode {

enum SmbiosUpdateModeValue : uint64_t {
  kSmbiosUpdateString = 1,     // target: offset of a string-number field
  kSmbiosUpdateByte = 2,       // target: offset
  kSmbiosUpdateWord = 3,       // target: offset, value little-endian
  kSmbiosUpdate16Bytes = 4,    // target: offset
  kSmbiosUpdateOemString = 5,  // target: string number, counted from offset 5
  kSmbiosUpdate8Bytes = 6,     // target: offset
};

struct SmbiosUpdateMode {
  uint64_t value;
  const char* name;  // as the report shows it
  uint32_t width;    // bytes of the field written; 0 for a text
  bool text;         // the value is a zero-terminated text, not a field's bytes
};

// The modes the driver knows; any other value writes the structure back unchanged.
std::span<const SmbiosUpdateMode> SmbiosUpdateModes();

// Bytes written by a field mode; 0 for the text modes and unknown modes.
uint32_t SmbiosUpdateFieldWidth(uint64_t mode);
bool IsSmbiosTextMode(uint64_t mode);
// The report's name of a mode; unknown modes have one too.
const char* SmbiosUpdateModeName(uint64_t mode);

// Outcomes of an update, as the driver records them; 0 is the one that wrote.
enum SmbiosUpdateResultValue : uint8_t {
  kSmbiosUpdateWritten = 0,
  kSmbiosUpdateNoStructure,       // no structure of the type among the first 255
  kSmbiosUpdateMalformed,         // the structure's own bytes are inconsistent
  kSmbiosUpdateOutsideFormatted,  // the field lies outside the formatted area
  kSmbiosUpdateNoSuchString,      // string number 0, or beyond the last string
  kSmbiosUpdateTooLong,           // the edit would outgrow the editor's buffers
  kSmbiosUpdateNoMemory,          // no working buffer
  kSmbiosUpdateNoData,            // no value was given
  kSmbiosUpdateNotStored,         // the SMBIOS protocol refused the edited structure
};
// The report's name of a result; values past the last have one too.
const char* SmbiosUpdateResultName(uint8_t result);

// Only structures at positions 0 to 254 are updated; a record's position of 255 means none was
// found.
inline constexpr uint16_t kSmbiosUpdatePositions = 255;

// The driver's record of its last update, byte for byte (x86-64 layout), as the host copies it
// out of the loaded module when an update returns. `data` points into the driver's memory and is
// valid only until the driver runs on.
struct SmbiosUpdateRecord {
  const void* data;
  uint64_t mode;
  uint16_t position;
  uint8_t type;
  uint8_t target;
  uint8_t result;
};
static_assert(sizeof(SmbiosUpdateRecord) == 24 && offsetof(SmbiosUpdateRecord, mode) == 8 &&
                  offsetof(SmbiosUpdateRecord, position) == 16 &&
                  offsetof(SmbiosUpdateRecord, type) == 18 &&
                  offsetof(SmbiosUpdateRecord, target) == 19 &&
                  offsetof(SmbiosUpdateRecord, result) == 20,
              "the driver's layout of its last-update record");

}  // namespace decode
