/*
 * Translates the driver's edit modes and update results into widths and names from two constant
 * tables. Modes are searched by value, while results index their table directly; a code found in
 * neither gets a fallback answer, so callers need not check it first.
 */
#include "decode/smbios_update_modes.h"

#include <iterator>

namespace decode {
namespace {

constexpr SmbiosUpdateMode kModes[] = {
    {kSmbiosUpdateString, "string", 0, true},        {kSmbiosUpdateByte, "byte", 1, false},
    {kSmbiosUpdateWord, "word", 2, false},           {kSmbiosUpdate16Bytes, "16 bytes", 16, false},
    {kSmbiosUpdateOemString, "OEM string", 0, true}, {kSmbiosUpdate8Bytes, "8 bytes", 8, false},
};

// Indexed by result code, so the order must follow SmbiosUpdateResultValue. The assertion below
// checks only the count, 8 + 1 = 9, and would not notice two swapped names.
constexpr const char* kResultNames[] = {
    "written",
    "no structure of the type among positions 0 to 254",
    "structure malformed",
    "field outside the formatted area",
    "no such string",
    "edit too long",
    "no memory",
    "no value",
    "refused by the SMBIOS protocol",
};
static_assert(std::size(kResultNames) == kSmbiosUpdateNotStored + 1, "a name for every result");

// The pointer refers to the constant table and stays valid for the whole run; null means an
// unknown mode.
const SmbiosUpdateMode* FindMode(uint64_t mode) {
  for (const SmbiosUpdateMode& m : kModes) {
    if (m.value == mode) return &m;
  }
  return nullptr;
}

}  // namespace

std::span<const SmbiosUpdateMode> SmbiosUpdateModes() {
  return kModes;
}

uint32_t SmbiosUpdateFieldWidth(uint64_t mode) {
  const SmbiosUpdateMode* m = FindMode(mode);
  return m != nullptr ? m->width : 0;
}

bool IsSmbiosTextMode(uint64_t mode) {
  const SmbiosUpdateMode* m = FindMode(mode);
  return m != nullptr && m->text;
}

const char* SmbiosUpdateModeName(uint64_t mode) {
  const SmbiosUpdateMode* m = FindMode(mode);
  return m != nullptr ? m->name : "unknown (written back unchanged)";
}

const char* SmbiosUpdateResultName(uint8_t result) {
  return result < std::size(kResultNames) ? kResultNames[result] : "unknown result";
}

}  // namespace decode
