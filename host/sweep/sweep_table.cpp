// The sweep's table as CSV and JSON, and its summary for a person.
#include <ostream>

#include "sweep/machine_sweep.h"

namespace sim {
namespace {

// RFC 4180: a field with a comma, quote or line break is quoted, its quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

void CsvLine(const std::vector<std::string>& fields, std::ostream& out) {
  for (size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << CsvField(fields[i]);
  out << "\r\n";
}

}  // namespace

void WriteSweepCsv(const SweepTable& table, std::ostream& out) {
  std::vector<std::string> header = table.input_names;
  header.insert(header.end(), table.output_names.begin(), table.output_names.end());
  header.push_back("error");
  CsvLine(header, out);
  for (const SweepRow& row : table.rows) {
    std::vector<std::string> fields = row.inputs;
    if (row.error.empty()) {
      fields.insert(fields.end(), row.outputs.begin(), row.outputs.end());
    } else {
      fields.resize(fields.size() + table.output_names.size());
    }
    fields.push_back(row.error);
    CsvLine(fields, out);
  }
}

nlohmann::json SweepJson(const SweepTable& table) {
  using nlohmann::json;
  json rows = json::array();
  for (const SweepRow& row : table.rows) {
    json inputs = json::object(), outputs = json::object();
    for (size_t i = 0; i < row.inputs.size(); ++i) inputs[table.input_names[i]] = row.inputs[i];
    for (size_t o = 0; o < row.outputs.size(); ++o) outputs[table.output_names[o]] = row.outputs[o];
    json item = {{"inputs", inputs}};
    if (row.error.empty()) {
      item["outputs"] = outputs;
    } else {
      item["error"] = row.error;
    }
    rows.push_back(std::move(item));
  }
  json varies = json::object();
  for (size_t o = 0; o < table.output_names.size(); ++o) {
    varies[table.output_names[o]] = table.varies_with[o];
  }
  return {{"inputs", table.input_names},
          {"outputs", table.output_names},
          {"machines", table.rows.size()},
          {"errors", table.errors},
          {"rows", rows},
          {"varies_with", varies}};
}

void WriteSweepSummary(const SweepTable& table, std::ostream& out) {
  out << table.rows.size() << " machines, " << table.errors << " with errors\n";
  for (const SweepRow& row : table.rows) {
    if (row.error.empty()) continue;
    out << "  error:";
    for (size_t i = 0; i < row.inputs.size(); ++i) {
      out << " " << table.input_names[i] << "=" << row.inputs[i];
    }
    out << ": " << row.error << "\n";
  }
  out << "Which outputs vary with which inputs:\n";
  for (size_t o = 0; o < table.output_names.size(); ++o) {
    out << "  " << table.output_names[o] << ": ";
    if (table.varies_with[o].empty()) out << "(constant)";
    for (size_t i = 0; i < table.varies_with[o].size(); ++i) {
      out << (i ? ", " : "") << table.varies_with[o][i];
    }
    out << "\n";
  }
}

}  // namespace sim
