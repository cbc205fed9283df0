// A family of machines for a sweep: a base profile and inputs (profile keys over ranges or lists
// of values, or named cases that are profile fragments), every combination of them one machine;
// and the outputs to read from each machine's boot. Read from a TOML file (docs/sweep-format.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace sim {

// Where a value was written in the family file, for messages: its key path and line.
struct FamilyPlace {
  std::string key;    // "input[0].key", "input[1].cases.older", "output[2].pointer"
  uint32_t line = 0;  // 0: unknown
};

struct FamilyInput {
  std::string name;                 // column name
  std::vector<std::string> labels;  // one per value, as the table shows it
  std::vector<std::string> texts;   // one per value: the profile fragment (TOML) that sets it
  // The values checked on the base before anything boots, with their places: every listed
  // value and case, and a range's first and last.
  std::vector<std::pair<size_t, FamilyPlace>> checked;
  bool one_line = true;  // its fragments are one `key = value` line (not cases)
};

struct FamilyOutput {
  enum class Kind { kVariable, kSmbios, kEcByte, kNvsField, kFSegment, kTime, kLeaks, kPointer };
  std::string name;  // column name
  Kind kind = Kind::kPointer;
  std::string text;          // variable name, NVS field name, JSON pointer
  uint32_t smbios_type = 0;  // SMBIOS: structure type and string number or offset/size
  uint32_t smbios_string = 0;
  uint32_t offset = 0;  // SMBIOS formatted-area offset, EC RAM offset
  uint32_t size = 1;
  FamilyPlace place;
};

struct MachineFamily {
  std::string name;
  std::string file;              // the family file's name, for messages
  std::filesystem::path folder;  // where the family file lies: relative paths of its fragments
  std::vector<FamilyInput> inputs;
  std::vector<FamilyOutput> outputs;

  size_t MachineCount() const;
  // The value index of each input for machine `n` (the first input varies slowest).
  std::vector<size_t> ValuesOf(size_t n) const;
};

// Reads a family file; throws profile::ProfileError naming the file, the key, its line and the
// problem. Outputs are checked here: an NVS field the area does not have, a JSON pointer that is
// malformed or names no member of the report, are refused.
MachineFamily LoadMachineFamily(const std::filesystem::path& file);
MachineFamily ParseMachineFamily(std::string_view toml_text, const std::string& source_name);

// Applies every checked value of every input alone on `base`, so that a key the profile does
// not know, or a value it refuses, stops the sweep before anything boots; throws
// profile::ProfileError naming the family file, the input's key, its line and the problem.
void CheckFamilyInputs(const profile::Profile& base, const MachineFamily& family);

// The profile of machine `n`: the base with each input's fragment applied in turn.
profile::Profile FamilyMachine(const profile::Profile& base, const MachineFamily& family, size_t n);

}  // namespace sim
