// StatusToString: the names of the firmware status codes, by group and code.
#include "lib/print.h"

namespace {

const CHAR8* const kPlainWarnings[] = {
    "EFI_SUCCESS",
    "EFI_WARN_UNKNOWN_GLYPH",
    "EFI_WARN_DELETE_FAILURE",
    "EFI_WARN_WRITE_FAILURE",
    "EFI_WARN_BUFFER_TOO_SMALL",
};

const CHAR8* const kInterruptSourceWarnings[] = {
    "EFI_WARN_INTERRUPT_SOURCE_PENDING",
    "EFI_WARN_INTERRUPT_SOURCE_QUIESCED",
};

// Indexed by code - 1: code 0 has no name in this group.
const CHAR8* const kErrors[] = {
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

const CHAR8* const kHighErrors[] = {
    "EFI_INTERRUPT_PENDING",
    "EFI_REQUEST_UNLOAD_IMAGE",
    "EFI_NOT_AVAILABLE_YET",
};

// Indexed by code - 1: code 0 has no name in this group.
const CHAR8* const kDatabaseErrors[] = {
    "EFI_DBE_EOF",
    "EFI_DBE_BOF",
};

struct STATUS_NAME_GROUP {
  const CHAR8* const* Names;
  UINT64 Count;
  UINT64 FirstCode;
};

constexpr UINT64 kBit63 = 1ULL << 63;
constexpr UINT64 kBit62 = 1ULL << 62;
constexpr UINT64 kBit61 = 1ULL << 61;
constexpr UINT64 kCodeMask = kBit61 - 1;

template <UINT64 N>
constexpr STATUS_NAME_GROUP Group(const CHAR8* const (&Names)[N], UINT64 FirstCode) {
  return {Names, N, FirstCode};
}

// The group is told by the top three bits: bit 63 splits warnings from errors, bit 61 picks
// the interrupt-source warnings or the high errors, and among the remaining errors bit 62 picks
// the database errors.
STATUS_NAME_GROUP GroupOf(EFI_STATUS Status) {
  if ((Status & kBit63) == 0) {
    return (Status & kBit61) != 0 ? Group(kInterruptSourceWarnings, 0) : Group(kPlainWarnings, 0);
  }
  if ((Status & kBit61) != 0) {
    return Group(kHighErrors, 0);
  }
  return (Status & kBit62) != 0 ? Group(kDatabaseErrors, 1) : Group(kErrors, 1);
}

}  // namespace

const CHAR8* StatusToString(EFI_STATUS Status) {
  STATUS_NAME_GROUP Names = GroupOf(Status);
  UINT64 Code = Status & kCodeMask;
  if (Code < Names.FirstCode || Code - Names.FirstCode >= Names.Count) {
    return nullptr;
  }
  return Names.Names[Code - Names.FirstCode];
}

static_assert(sizeof(kErrors) / sizeof(kErrors[0]) == 33, "error names for codes 1 to 33");
