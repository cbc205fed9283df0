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
  std::function<void(size_t done, size_t total)> progress;
};

SweepTable RunSweep(const profile::Profile& base, const MachineFamily& family,
                    const SweepOptions& options);

// The outputs of one booted machine, from its record.
std::vector<std::string> ReadOutputs(const MachineFamily& family, const BootRecord& record);

void WriteSweepCsv(const SweepTable& table, std::ostream& out);
nlohmann::json SweepJson(const SweepTable& table);
void WriteSweepSummary(const SweepTable& table, std::ostream& out);

}  // namespace sim
