// Status names of every group, and the values that have none.
#include <gtest/gtest.h>

#include <string>

#include "lib/print.h"

namespace {

// Maps null to a visible text, because building a std::string from a null pointer is undefined. A
// missing name then fails the comparison with a readable message.
std::string NameOf(EFI_STATUS Status) {
  const CHAR8* Name = StatusToString(Status);
  return Name != nullptr ? Name : "<none>";
}

TEST(StatusToString, ErrorsInCodeOrder) {
  // Position is code minus 1, as error code 0 has no name. The entries for 29 and 30 keep the
  // later names at their places.
  const char* const kErrorNames[] = {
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
  // Code 14 reads kErrorNames[13], "EFI_NOT_FOUND". The bound must equal the number of names: a
  // larger one reads past the table, a smaller one leaves names unchecked.
  for (UINT64 Code = 1; Code <= 33; Code++) {
    EXPECT_EQ(NameOf(EFI_ERROR_BIT | Code), kErrorNames[Code - 1]) << Code;
  }
}

// The top three bits choose the group and the rest is the code. Bit 61 marks interrupt values, as
// warnings alone and as errors together with bit 63. Bits 63 and 62 without bit 61 select the
// EFI_DBE names, while 0xE sets all three and reads like 0xA.
TEST(StatusToString, OtherGroups) {
  struct {
    EFI_STATUS Status;
    const char* Expected;
  } const Cases[] = {
      {0, "EFI_SUCCESS"},
      {1, "EFI_WARN_UNKNOWN_GLYPH"},
      {2, "EFI_WARN_DELETE_FAILURE"},
      {3, "EFI_WARN_WRITE_FAILURE"},
      {4, "EFI_WARN_BUFFER_TOO_SMALL"},
      {0x2000000000000000ull, "EFI_WARN_INTERRUPT_SOURCE_PENDING"},
      {0x2000000000000001ull, "EFI_WARN_INTERRUPT_SOURCE_QUIESCED"},
      {0xA000000000000000ull, "EFI_INTERRUPT_PENDING"},
      {0xA000000000000001ull, "EFI_REQUEST_UNLOAD_IMAGE"},
      {0xA000000000000002ull, "EFI_NOT_AVAILABLE_YET"},
      {0xE000000000000002ull, "EFI_NOT_AVAILABLE_YET"},  // bit 62 does not matter here
      {0xC000000000000001ull, "EFI_DBE_EOF"},
      {0xC000000000000002ull, "EFI_DBE_BOF"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(NameOf(Case.Status), Case.Expected) << std::hex << Case.Status;
  }
}

TEST(StatusToString, ValuesWithoutName) {
  // Mostly the first code past each group's end, such as 0x22, which is 34 after the last error
  // 33. The final value has code 0x100000001; a lookup that kept 32 bits would take it for code 1,
  // "EFI_LOAD_ERROR".
  const EFI_STATUS Cases[] = {
      5,                      // past the plain warnings
      0x2000000000000002ull,  // past the interrupt-source warnings
      0x8000000000000000ull,  // error code 0
      0x8000000000000022ull,  // past the last error
      0xA000000000000003ull,
      0xC000000000000000ull,
      0xC000000000000003ull,
      0x8000000100000001ull,  // a high code bit is part of the code
  };
  for (EFI_STATUS Status : Cases) {
    EXPECT_EQ(StatusToString(Status), nullptr) << std::hex << Status;
  }
}

}  // namespace
