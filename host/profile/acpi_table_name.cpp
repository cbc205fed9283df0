/*
 * Resolves a table name against the tables a profile holds now. Fixed names are tried first, then
 * the numbered kinds, whose suffix counts from 1 and is returned as an index from 0.
 */
#include "profile/acpi_table_name.h"

namespace profile {
namespace {

// N of "<prefix>N" when it is 1 to `count`, written in decimal without leading zeros.
std::optional<size_t> Numbered(const std::string& name, const std::string& prefix, size_t count) {
  if (!name.starts_with(prefix) || name.size() == prefix.size() || name[prefix.size()] == '0') {
    return std::nullopt;
  }
  size_t number = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<size_t>(name[i] - '0');
    // Checked after each digit, so a long number stops before it can overflow: with two tables,
    // "fadt12" ends at 12. The refused leading zero keeps the result at 1 or more for the
    // subtraction.
    if (number > count) return std::nullopt;
  }
  return number - 1;
}

}  // namespace

std::optional<AcpiTableName> FindAcpiTable(const std::string& name, const Acpi& acpi) {
  using Kind = AcpiTableName::Kind;
  if (name == "gap") return AcpiTableName{Kind::kGap};
  if (name == "dsdt") {
    if (acpi.dsdt.empty()) return std::nullopt;
    return AcpiTableName{Kind::kDsdt};
  }
  if (auto index = Numbered(name, "fadt", acpi.fadts.size())) {
    return AcpiTableName{Kind::kFadt, *index};
  }
  if (auto index = Numbered(name, "facs", acpi.facs.size())) {
    return AcpiTableName{Kind::kFacs, *index};
  }
  return std::nullopt;
}

}  // namespace profile
