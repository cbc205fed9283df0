/*
 * Looks up keys in parsed TOML tables, checks type and range, and reports failures as ProfileError
 * with the full key path and, where known, the line. The typed getters go through Take, which
 * records the key, and then through a node check. Callers read all they know and call Finish last,
 * since it refuses whatever was not taken. An absent key is no error in the getters: they return
 * an empty optional or null, which lets callers keep a default.
 */
#include "profile/table_reader.h"

#include <sstream>

#include "support/read_file.h"

namespace profile {
namespace {

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "nothing";
  }
}

[[noreturn]] void WrongType(const Source& source, const std::string& key, const toml::node& node,
                            const char* expected) {
  Fail(source, key, std::string("expected ") + expected + ", got " + TypeName(node), &node);
}

}  // namespace

void Fail(const Source& source, const std::string& key, const std::string& what,
          const toml::node* where) {
  std::string text = what;
  if (where != nullptr && where->source().begin.line != 0) {
    text += " (line " + std::to_string(where->source().begin.line) + ")";
  }
  throw ProfileError(source.name, key, text);
}

// Does the same for a value whose node is no longer at hand, from the file, key and line kept in
// its Origin.
void FailAt(const Origin& origin, const std::string& what) {
  std::string text = what;
  if (origin.line != 0) text += " (line " + std::to_string(origin.line) + ")";
  throw ProfileError(origin.file, origin.key, text);
}

// TOML integers are signed, so the sign is tested before the cast; otherwise -1 would turn into a
// huge positive number. With a `max` of 255, 255 passes and 256 fails with "out of range 0..255".
uint64_t NodeUnsigned(const Source& source, const std::string& key, const toml::node& node,
                      uint64_t max) {
  const auto* value = node.as_integer();
  if (value == nullptr) WrongType(source, key, node, "an integer");
  const int64_t v = value->get();
  if (v < 0 || static_cast<uint64_t>(v) > max) {
    std::ostringstream what;
    what << "value " << v << " out of range 0.." << max;
    Fail(source, key, what.str(), &node);
  }
  return static_cast<uint64_t>(v);
}

std::string NodeString(const Source& source, const std::string& key, const toml::node& node) {
  const auto* value = node.as_string();
  if (value == nullptr) WrongType(source, key, node, "a string");
  return value->get();
}

// The reference points into the parsed document and is valid only as long as that document lives.
const toml::table& NodeTable(const Source& source, const std::string& key, const toml::node& node) {
  const auto* value = node.as_table();
  if (value == nullptr) WrongType(source, key, node, "a table");
  return *value;
}

// Source and table are held by reference, so both must outlive the reader.
TableReader::TableReader(const Source& source, const toml::table& table, std::string path)
    : source_(source), table_(table), path_(std::move(path)) {}

// The root table has an empty path, so its keys stand alone: "ec" there, "ec.battery" one level
// down.
std::string TableReader::PathOf(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  return path_ + "." + std::string(key);
}

// For an absent key the lookup gives null, and the message has no line number.
void TableReader::FailAt(std::string_view key, const std::string& what) const {
  Fail(source_, PathOf(key), what, table_.get(key));
}

// Only a key that is present gets marked. The mark says nothing about the value, whose type the
// caller still has to check.
const toml::node* TableReader::Take(std::string_view key) {
  const toml::node* node = table_.get(key);
  if (node != nullptr) taken_.emplace(key);
  return node;
}

std::optional<uint64_t> TableReader::Unsigned(std::string_view key, uint64_t max) {
  const toml::node* node = Take(key);
  if (node == nullptr) return std::nullopt;
  return NodeUnsigned(source_, PathOf(key), *node, max);
}

std::optional<bool> TableReader::Bool(std::string_view key) {
  const toml::node* node = Take(key);
  if (node == nullptr) return std::nullopt;
  const auto* value = node->as_boolean();
  if (value == nullptr) WrongType(source_, PathOf(key), *node, "true or false");
  return value->get();
}

std::optional<std::string> TableReader::String(std::string_view key) {
  const toml::node* node = Take(key);
  if (node == nullptr) return std::nullopt;
  return NodeString(source_, PathOf(key), *node);
}

const toml::table* TableReader::Table(std::string_view key) {
  const toml::node* node = Take(key);
  if (node == nullptr) return nullptr;
  return &NodeTable(source_, PathOf(key), *node);
}

const toml::array* TableReader::Array(std::string_view key) {
  const toml::node* node = Take(key);
  if (node == nullptr) return nullptr;
  const auto* value = node->as_array();
  if (value == nullptr) WrongType(source_, PathOf(key), *node, "an array");
  return value;
}

std::filesystem::path TableReader::InputFile(std::string_view key, const std::string& name) const {
  if (name.empty()) FailAt(key, "empty path");
  // An absolute name replaces the folder. Normalising works on the text alone, so "a/../b" becomes
  // "b" without a look at the disk.
  const std::filesystem::path path = (source_.folder / name).lexically_normal();
  std::error_code error;
  // Tested ahead of CheckRegularFile so that a missing file gets a message of its own.
  if (!std::filesystem::exists(path, error)) FailAt(key, "no such file: " + path.string());
  try {
    sim::CheckRegularFile(path);
  } catch (const sim::FileError& e) {
    FailAt(key, e.what());
  }
  return path;
}

// Stops at the first unread key. Has does not count as reading, so a key that was only tested for
// is refused here too.
void TableReader::Finish() const {
  for (const auto& [key, node] : table_) {
    if (taken_.find(key.str()) == taken_.end()) {
      Fail(source_, PathOf(key.str()), "unknown key", &node);
    }
  }
}

}  // namespace profile
