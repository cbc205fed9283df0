// Status codes fall into five groups told apart by their top three bits; within a group the code
// is the status with those bits cleared.
#include "decode/status_names.h"

#include <iterator>
#include <span>

namespace decode {
namespace {

constexpr const char* kWarnings[] = {
    "EFI_SUCCESS",
    "EFI_WARN_UNKNOWN_GLYPH",
    "EFI_WARN_DELETE_FAILURE",
    "EFI_WARN_WRITE_FAILURE",
    "EFI_WARN_BUFFER_TOO_SMALL",
};
constexpr const char* kInterruptSourceWarnings[] = {
    "EFI_WARN_INTERRUPT_SOURCE_PENDING",
    "EFI_WARN_INTERRUPT_SOURCE_QUIESCED",
};
constexpr const char* kErrors[] = {
    "EFI_LOAD_ERROR",           "EFI_INVALID_PARAMETER",  "EFI_UNSUPPORTED",
    "EFI_BAD_BUFFER_SIZE",      "EFI_BUFFER_TOO_SMALL",   "EFI_NOT_READY",
    "EFI_DEVICE_ERROR",         "EFI_WRITE_PROTECTED",    "EFI_OUT_OF_RESOURCES",
    "EFI_VOLUME_CORRUPTED",     "EFI_VOLUME_FULL",        "EFI_NO_MEDIA",
    "EFI_MEDIA_CHANGED",        "EFI_NOT_FOUND",          "EFI_ACCESS_DENIED",
    "EFI_NO_RESPONSE",          "EFI_NO_MAPPING",         "EFI_TIMEOUT",
    "EFI_NOT_STARTED",          "EFI_ALREADY_STARTED",    "EFI_ABORTED",
    "EFI_ICMP_ERROR",           "EFI_TFTP_ERROR",         "EFI_PROTOCOL_ERROR",
    "EFI_INCOMPATIBLE_VERSION", "EFI_SECURITY_VIOLATION", "EFI_CRC_ERROR",
    "EFI_END_OF_MEDIA",         "EFI_UNDEFINED_29",       "EFI_UNDEFINED_30",
    "EFI_END_OF_FILE",          "EFI_INVALID_LANGUAGE",   "EFI_COMPROMISED_DATA",
};
static_assert(std::size(kErrors) == 33, "error names for codes 1 to 33");
constexpr const char* kHighErrors[] = {
    "EFI_INTERRUPT_PENDING",
    "EFI_REQUEST_UNLOAD_IMAGE",
    "EFI_NOT_AVAILABLE_YET",
};
constexpr const char* kDatabaseErrors[] = {"EFI_DBE_EOF", "EFI_DBE_BOF"};

struct NameGroup {
  std::span<const char* const> names;
  uint64_t first_code;
};

constexpr uint64_t kBit63 = 1ULL << 63;
constexpr uint64_t kBit62 = 1ULL << 62;
constexpr uint64_t kBit61 = 1ULL << 61;
constexpr uint64_t kCodeMask = kBit61 - 1;

// Bit 63 parts warnings from errors; bit 61 picks the interrupt-source warnings or the high
// errors (bit 62 either way); of the other errors, bit 62 picks the database errors. Bit 62 of a
// warning does not count.
NameGroup GroupOf(uint64_t status) {
  if ((status & kBit63) == 0) {
    return (status & kBit61) != 0 ? NameGroup{kInterruptSourceWarnings, 0}
                                  : NameGroup{kWarnings, 0};
  }
  if ((status & kBit61) != 0) return {kHighErrors, 0};
  return (status & kBit62) != 0 ? NameGroup{kDatabaseErrors, 1} : NameGroup{kErrors, 1};
}

}  // namespace

const char* StatusName(uint64_t status) {
  const NameGroup group = GroupOf(status);
  const uint64_t code = status & kCodeMask;
  if (code < group.first_code || code - group.first_code >= group.names.size()) return nullptr;
  return group.names[code - group.first_code];
}

std::string StatusText(uint64_t status) {
  if (const char* name = StatusName(status)) return name;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x0000000000000000";
  for (size_t i = text.size() - 1; status != 0; --i, status >>= 4) text[i] = kDigits[status & 0xF];
  return text;
}

}  // namespace decode
