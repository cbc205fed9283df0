// The names of [acpi] tables: "gap", "dsdt", and "fadtN" / "facsN" for the Nth table of its
// kind, counted from 1. One rule, which the loader checks and the firmware's table list follows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "profile/profile.h"

namespace profile {

struct AcpiTableName {
  enum class Kind { kGap, kDsdt, kFadt, kFacs };
  Kind kind;
  size_t index = 0;  // the table's place among those of its kind, from 0 (FADT and FACS)
};

// The table that `name` stands for in `acpi`, or nothing when it names none of its tables.
std::optional<AcpiTableName> FindAcpiTable(const std::string& name, const Acpi& acpi);

}  // namespace profile
