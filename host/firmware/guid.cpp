#include "firmware/guid.h"

namespace sim {

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case; written digit by digit since a report
// names a few hundred GUIDs.
char* PutGuidText(char* at, const EFI_GUID& g) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto put = [&at](uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) at[i] = kDigits[(value >> (4 * (digits - 1 - i))) & 0xF];
    at += digits;
  };
  *at++ = '{';
  put(g.Data1, 8);
  *at++ = '-';
  put(g.Data2, 4);
  *at++ = '-';
  put(g.Data3, 4);
  *at++ = '-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  *at++ = '-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  *at++ = '}';
  return at;
}

std::string GuidText(const EFI_GUID& g) {
  std::string text(kGuidTextSize, '-');
  PutGuidText(text.data(), g);
  return text;
}

}  // namespace sim
