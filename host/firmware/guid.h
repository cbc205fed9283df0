// GUID helpers for the host platform: comparison, ordering and the registry text form.
#pragma once

#include <cstring>
#include <string>

#include "platform/efi_base.h"

namespace sim {

inline bool SameGuid(const EFI_GUID& a, const EFI_GUID& b) {
  return std::memcmp(&a, &b, sizeof(EFI_GUID)) == 0;
}

struct GuidLess {
  bool operator()(const EFI_GUID& a, const EFI_GUID& b) const {
    return std::memcmp(&a, &b, sizeof(EFI_GUID)) < 0;
  }
};

// "{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}"
std::string GuidText(const EFI_GUID& guid);
// The same text written at `at`, kGuidTextSize bytes; returns its end.
constexpr size_t kGuidTextSize = 38;
char* PutGuidText(char* at, const EFI_GUID& guid);

}  // namespace sim
