// The sweep's table as CSV and JSON, and its summary for a person.
#include <algorithm>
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

// A value as one line of plain characters (a control character as \xNN, so that no label or
// text can break a row or drive the terminal), cut to `max` characters, its end marked.
std::string Cell(const std::string& value, size_t max, bool& cut) {
  std::string text;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) {
      constexpr char kDigits[] = "0123456789ABCDEF";
      text += {'\\', 'x', kDigits[c >> 4], kDigits[c & 0xF]};
    } else {
      text += static_cast<char>(c);
    }
  }
  if (text.size() <= max) return text;
  cut = true;
  return text.substr(0, max > 3 ? max - 3 : 0) + "...";
}

// Every row's fields in table order: inputs, outputs (blank for a failed machine), the error
// when any machine failed.
std::vector<std::vector<std::string>> TextRows(const SweepTable& table) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> header = table.input_names;
  header.insert(header.end(), table.output_names.begin(), table.output_names.end());
  if (table.errors != 0) header.push_back("error");
  rows.push_back(std::move(header));
  for (const SweepRow& row : table.rows) {
    std::vector<std::string> fields = row.inputs;
    if (row.error.empty()) {
      fields.insert(fields.end(), row.outputs.begin(), row.outputs.end());
    } else {
      fields.resize(fields.size() + table.output_names.size());
    }
    if (table.errors != 0) fields.push_back(row.error);
    rows.push_back(std::move(fields));
  }
  return rows;
}

// True when no machine that booted gave the output a value: a name the boots never have.
bool AbsentEverywhere(const SweepTable& table, size_t o) {
  bool any = false;
  for (const SweepRow& row : table.rows) {
    if (!row.error.empty()) continue;
    if (row.outputs[o] != "absent") return false;
    any = true;
  }
  return any;
}

}  // namespace

void WriteSweepText(const SweepTable& table, std::ostream& out, size_t max_cell) {
  bool cut = false;
  std::vector<std::vector<std::string>> rows = TextRows(table);
  std::vector<size_t> widths(rows.front().size(), 0);
  for (auto& fields : rows) {
    for (size_t c = 0; c < fields.size(); ++c) {
      // The error column is last and left whole: it is what a person reads a failed row for.
      const bool whole = table.errors != 0 && c + 1 == fields.size();
      fields[c] = Cell(fields[c], whole ? std::string::npos : max_cell, cut);
      widths[c] = std::max(widths[c], fields[c].size());
    }
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      line += rows[r][c];
      if (c + 1 < rows[r].size()) line += std::string(widths[c] - rows[r][c].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
    if (r == 0) {
      std::string rule;
      for (size_t c = 0; c < widths.size(); ++c) {
        rule += std::string(widths[c], '-') + (c + 1 < widths.size() ? "  " : "");
      }
      out << rule << "\n";
    }
  }
  if (cut) {
    out << "(values longer than " << max_cell
        << " characters are cut; --csv or --json gives them whole)\n";
  }
}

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
    if (AbsentEverywhere(table, o)) {
      out << "(absent in every machine: is that what the boots have?)\n";
      continue;
    }
    if (table.varies_with[o].empty()) out << "(constant)";
    for (size_t i = 0; i < table.varies_with[o].size(); ++i) {
      out << (i ? ", " : "") << table.varies_with[o][i];
    }
    out << "\n";
  }
}

}  // namespace sim
