// A sweep over a family of machines: every machine booted once on a fresh state, spread over
// worker processes (one per processor by default), and one table with a row per machine, a
// column per input and per chosen output, and the error of a machine that could not be booted.
// A summary tells which outputs vary with which inputs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/boot_record.h"
#include "sweep/machine_family.h"

namespace sim {

struct SweepRow {
  std::vector<std::string> inputs;   // the label of each input's value
  std::vector<std::string> outputs;  // one per output; empty when the machine failed
  std::string error;                 // empty: booted
};

struct SweepTable {
  std::vector<std::string> input_names;
  std::vector<std::string> output_names;
  std::vector<SweepRow> rows;
  // Per output, the inputs it varies with: two machines that differ in that input only give
  // different values.
  std::vector<std::vector<std::string>> varies_with;
  size_t errors = 0;
};

struct SweepOptions {
  std::string module_path;  // empty: the module built beside the tool
  unsigned jobs = 1;        // worker processes
  // Called when machines have finished: how many of all, and how many of them failed.
  std::function<void(size_t done, size_t total, size_t errors)> progress;
};

// Checks every input on the base (CheckFamilyInputs) before anything boots, then boots every
// machine; a machine that cannot be built or booted is an error in its row.
SweepTable RunSweep(const profile::Profile& base, const MachineFamily& family,
                    const SweepOptions& options);

// The outputs of one booted machine, from its record.
std::vector<std::string> ReadOutputs(const MachineFamily& family, const BootRecord& record);

// The table for a person: aligned columns, values longer than `max_cell` characters cut (with a
// note under the table), the error column only when a machine failed.
void WriteSweepText(const SweepTable& table, std::ostream& out, size_t max_cell = 40);
void WriteSweepCsv(const SweepTable& table, std::ostream& out);
nlohmann::json SweepJson(const SweepTable& table);
void WriteSweepSummary(const SweepTable& table, std::ostream& out);

}  // namespace sim
