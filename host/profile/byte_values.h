// The value forms a profile uses for bytes: hex blobs, byte maps keyed by offset, ASCII texts,
// GUIDs (literal or by alias) and UCS-2 names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/table_reader.h"

namespace profile {

// Hex digits, whitespace between them ignored: "01 02 0A ff".
Bytes ParseHex(const Source& source, const std::string& key, const toml::node& node);

// One byte map entry: an integer 0..255, an ASCII string (its bytes, no terminator) or an
// array of integers 0..255.
Bytes ValueBytes(const Source& source, const std::string& key, const toml::node& node);

// A text for a fixed slot: ASCII only, at most `max` characters.
std::string SlotText(const Source& source, const std::string& key, const toml::node& node,
                     size_t max);

// An offset key: decimal ("88") or hex ("0x58"), below `limit`.
size_t ParseOffsetKey(const Source& source, const std::string& key, std::string_view text,
                      size_t limit, const toml::node* where);

// Remembers which key set each byte of one buffer, so that two keys of one file that set the
// same byte are reported as a duplicate instead of one silently winning.
class ByteClaims {
 public:
  explicit ByteClaims(size_t size) : size_(size) {}
  void Claim(const Source& source, const std::string& key, size_t offset, size_t length,
             const toml::node* where);

 private:
  // A section sets a handful of ranges, so a list of them costs less than an owner per byte.
  struct Range {
    size_t offset;
    size_t length;
    std::string key;
  };
  size_t size_;
  std::vector<Range> claimed_;
};

// Writes every offset key of `table` into `out` (keys in `skip` are left to the caller).
void ApplyByteMap(const Source& source, const std::string& path, const toml::table& table,
                  Bytes& out, ByteClaims& claims, std::string_view skip = {});

// "{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}" (braces optional); false when malformed.
bool ParseGuidText(std::string_view text, EFI_GUID& guid);

struct GuidAlias {
  const char* name;
  const EFI_GUID* guid;
};
// The protocols a profile installs by a name of its own rather than a kind the firmware knows.
const std::vector<GuidAlias>& MarkerGuidAliases();
// A GUID string or one of `aliases`; the error lists the aliases.
EFI_GUID ParseGuid(const Source& source, const std::string& key, const toml::node& node,
                   const std::vector<GuidAlias>& aliases);

// UTF-8 to UTF-16 (characters of the basic plane only); empty when malformed.
std::u16string ParseUcs2Name(const Source& source, const std::string& key, const toml::node& node);

// A smart-battery manufacture date: "YYYY-MM-DD", a TOML date, or the packed word itself.
uint16_t ParseSbsDate(const Source& source, const std::string& key, const toml::node& node);

}  // namespace profile
