// The report's JSON written straight from the boot record, member by member, through a
// streaming writer: no document is built. Objects' members are written in the order of their
// keys, so the text is the same as a sorted document's.
#pragma once

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boot/boot_record.h"

namespace sim {

class JsonOut {
 public:
  explicit JsonOut(rapidjson::StringBuffer& buffer) : writer_(buffer) { writer_.SetIndent(' ', 2); }

  JsonOut& Key(const char* key) {
    writer_.Key(key);
    return *this;
  }
  void Value(const std::string& text) {
    writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  void Value(const char* text) { writer_.String(text); }
  void Value(bool value) { writer_.Bool(value); }
  void Value(int value) { writer_.Int(value); }
  void Value(unsigned value) { writer_.Uint(value); }
  void Value(unsigned long value) { writer_.Uint64(value); }
  void Value(unsigned long long value) { writer_.Uint64(value); }
  void Value(long value) { writer_.Int64(value); }
  void Value(uint16_t value) { writer_.Uint(value); }
  void Value(uint8_t value) { writer_.Uint(value); }
  void Null() { writer_.Null(); }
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
    writer_.Key(key);
    Value(value);
    return *this;
  }
  void BeginObject() { writer_.StartObject(); }
  void EndObject() { writer_.EndObject(); }
  void BeginArray() { writer_.StartArray(); }
  void EndArray() { writer_.EndArray(); }
  // An array of strings.
  void Strings(const std::vector<std::string>& items) {
    BeginArray();
    for (const std::string& s : items) Value(s);
    EndArray();
  }

 private:
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer_;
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
