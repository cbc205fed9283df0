// The checks a family passes before anything boots: each output names something a boot can
// have, and each input's values can be applied to the base machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/table_reader.h"
#include "sweep/machine_family.h"

namespace sim {

// An NVS output names a field of the area; throws profile::ProfileError otherwise.
void CheckNvsField(const profile::Source& source, const FamilyOutput& out);

// A pointer output is a well-formed JSON pointer whose first member is one the report has, and
// that does not go below a plain value (a number, a text); throws profile::ProfileError
// otherwise. Deeper members come and go with the machine, so they are not judged here.
void CheckReportPointer(const profile::Source& source, const FamilyOutput& out);

// The name among `names` nearest to `word` (fewest single-character edits), or empty when none
// is near enough to be a likely misspelling.
std::string NearestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace sim
