// The report's JSON written straight from the boot record, member by member, into one string: no
// document is built and no token goes through a general-purpose writer. Objects' members are
// written in the order of their keys, so the text is the same as a sorted document's.
//
// The layout is the usual pretty one: each member and element on its own line, indented by two
// spaces a level, ": " after a key, empty containers as {} and []. Strings are escaped as JSON
// requires (the quote, the backslash and control characters; \b \t \n \f \r by name, the others
// as \u00XX); other bytes, UTF-8 included, are written as they are.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boot/boot_record.h"

namespace sim {

class JsonOut {
 public:
  // Appends to `text`; every line after the first starts with `margin` spaces. The text is
  // whole when the writer is destroyed (until then it may end in room not yet written).
  explicit JsonOut(std::string& text, unsigned margin = 0)
      : text_(text), used_(text.size()), margin_(margin) {}
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;
  ~JsonOut() { text_.resize(used_); }

  JsonOut& Key(const char* key) {
    BeginLine();
    String(key);
    Put(": ", 2);
    return *this;
  }
  void Value(const std::string& text) {
    Scalar();
    String(text);
  }
  void Value(const char* text) {
    Scalar();
    String(text);
  }
  void Value(bool value) {
    Scalar();
    value ? Put("true", 4) : Put("false", 5);
  }
  void Value(int value) {
    Scalar();
    Number(value);
  }
  void Value(long value) {
    Scalar();
    Number(value);
  }
  void Value(unsigned value) {
    Scalar();
    Number(value);
  }
  void Value(unsigned long value) {
    Scalar();
    Number(value);
  }
  void Value(unsigned long long value) {
    Scalar();
    Number(value);
  }
  void Value(uint16_t value) {
    Scalar();
    Number(value);
  }
  void Value(uint8_t value) {
    Scalar();
    Number(value);
  }
  void Null() {
    Scalar();
    Put("null", 4);
  }
  template <typename T>
  void Value(const std::optional<T>& value) {
    if (value) {
      Value(*value);
    } else {
      Null();
    }
  }
  // A member: its key, then its value.
  template <typename T>
  JsonOut& Add(const char* key, const T& value) {
    Key(key);
    Value(value);
    return *this;
  }
  void BeginObject() { Open('{', false); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('[', true); }
  void EndArray() { Close(']'); }
  // An array of strings.
  void Strings(const std::vector<std::string>& items) {
    BeginArray();
    for (const std::string& s : items) Value(s);
    EndArray();
  }

 private:
  struct Level {
    bool array = false;
    bool any = false;  // a member or element has been written
  };

  // Before a member's key, or an array's element: the separator, the line break and the indent.
  void BeginLine();
  void NewLine(size_t levels);
  // Before a value: in an array it starts the element's line; in an object the key did.
  void Scalar() {
    if (!levels_.empty() && levels_.back().array) BeginLine();
  }
  void Open(char bracket, bool array) {
    Scalar();
    Put(&bracket, 1);
    levels_.push_back({array, false});
  }
  void Close(char bracket);
  void String(std::string_view text);
  void String(const char* text) { String(std::string_view(text, std::strlen(text))); }
  // An integer in decimal: 20 characters hold a sign and the 19 digits of any 64-bit value, or
  // the 20 digits of an unsigned one.
  template <typename Integer>
  void Number(Integer value) {
    constexpr size_t kDigits = 20;
    char* const start = Room(kDigits);
    used_ += static_cast<size_t>(std::to_chars(start, start + kDigits, value).ptr - start);
  }

  // The text is written through a cursor into room made ahead: Room(n) makes sure that n more
  // bytes fit after used_, and returns where they go.
  char* Room(size_t bytes) {
    if (text_.size() - used_ < bytes) Grow(bytes);
    return text_.data() + used_;
  }
  void Grow(size_t bytes);
  void Put(const char* bytes, size_t count) {
    std::memcpy(Room(count), bytes, count);
    used_ += count;
  }

  std::string& text_;
  size_t used_ = 0;  // bytes of text_ written; the rest is room
  unsigned margin_ = 0;
  std::vector<Level> levels_;
};

struct JsonOptions {
  bool timing = false;  // host times (they differ from run to run)
};

// Each section's value, written after its key.
using SectionWriter = void (*)(const BootRecord& r, JsonOut& out);
void AcpiJson(const BootRecord& r, JsonOut& out);
void BadFreesJson(const BootRecord& r, JsonOut& out);
void BatteryJson(const BootRecord& r, JsonOut& out);
void BatteryRecordJson(const BootRecord& r, JsonOut& out);
void CmosJson(const BootRecord& r, JsonOut& out);
void EcJson(const BootRecord& r, JsonOut& out);
void EventsJson(const BootRecord& r, JsonOut& out);
void HaltJson(const BootRecord& r, JsonOut& out);
void HooksJson(const BootRecord& r, JsonOut& out);
void LeaksJson(const BootRecord& r, JsonOut& out);
void LegacyAreaJson(const BootRecord& r, JsonOut& out);
void NvsJson(const BootRecord& r, JsonOut& out);
void PciJson(const BootRecord& r, JsonOut& out);
void PoolKeptJson(const BootRecord& r, JsonOut& out);
void PortIoJson(const BootRecord& r, JsonOut& out);
void ReadyToBootJson(const BootRecord& r, JsonOut& out);
void S3ScriptJson(const BootRecord& r, JsonOut& out);
void S3ScriptRefusedJson(const BootRecord& r, JsonOut& out);
void SmbiosJson(const BootRecord& r, JsonOut& out);
void SmbiosChangesJson(const BootRecord& r, JsonOut& out);
void SmbiosUpdatesJson(const BootRecord& r, JsonOut& out);
void SmbiosWritesJson(const BootRecord& r, JsonOut& out);
void SpdJson(const BootRecord& r, JsonOut& out);
void StrapsJson(const BootRecord& r, JsonOut& out);
void SwSmiJson(const BootRecord& r, JsonOut& out);
void VariableStoreJson(const BootRecord& r, JsonOut& out);
void VariablesJson(const BootRecord& r, JsonOut& out);
void TimingJson(const BootRecord& r, JsonOut& out, const JsonOptions& options);

// An EC transaction's kind as the reports name it: "read", "write" or "command".
const char* EcKindName(EcTransactionKind kind);

// The driver's status names, so that the report and the driver's texts never differ.
std::string StatusText(EFI_STATUS status);

}  // namespace sim
