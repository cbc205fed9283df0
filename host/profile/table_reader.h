// Typed, checked access to one TOML table of a profile. Every key read is marked; Finish() then
// rejects the keys nobody asked for, so a misspelt key is an error instead of a silent default.
// Every failure throws ProfileError naming the file, the full key path and the problem.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <toml++/toml.h>

#include "profile/profile.h"

namespace profile {

// Where the values being read come from: the file name for messages and its folder for paths.
struct Source {
  std::string name;
  std::filesystem::path folder;
};

[[noreturn]] void Fail(const Source& source, const std::string& key, const std::string& what,
                       const toml::node* where = nullptr);

class TableReader {
 public:
  TableReader(const Source& source, const toml::table& table, std::string path);

  const Source& source() const { return source_; }
  const toml::table& table() const { return table_; }
  std::string PathOf(std::string_view key) const;
  [[noreturn]] void FailAt(std::string_view key, const std::string& what) const;

  bool Has(std::string_view key) const { return table_.contains(key); }
  // The node under `key`, marked as read; null when absent.
  const toml::node* Take(std::string_view key);

  std::optional<uint64_t> Unsigned(std::string_view key, uint64_t max);
  std::optional<bool> Bool(std::string_view key);
  std::optional<std::string> String(std::string_view key);
  const toml::table* Table(std::string_view key);
  const toml::array* Array(std::string_view key);

  template <typename T>
  void Read(std::string_view key, T& out, uint64_t max) {
    if (auto v = Unsigned(key, max)) out = static_cast<T>(*v);
  }
  void ReadBool(std::string_view key, bool& out) {
    if (auto v = Bool(key)) out = *v;
  }

  // The file that the path `name` under `key` gives, from the profile's folder; refused unless
  // it is a regular file (a named pipe or a device is never opened).
  std::filesystem::path InputFile(std::string_view key, const std::string& name) const;

  // Rejects every key that was not read.
  void Finish() const;

 private:
  const Source& source_;
  const toml::table& table_;
  std::string path_;
  std::set<std::string, std::less<>> taken_;
};

// Checks of single nodes, for values found in arrays or under computed keys.
uint64_t NodeUnsigned(const Source& source, const std::string& key, const toml::node& node,
                      uint64_t max);
std::string NodeString(const Source& source, const std::string& key, const toml::node& node);
const toml::table& NodeTable(const Source& source, const std::string& key, const toml::node& node);

}  // namespace profile
