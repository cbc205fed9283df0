// The boot report for a person: the same content as the JSON report, as readable text.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

namespace sim {

void WriteTextReport(const nlohmann::json& report, std::ostream& out);

}  // namespace sim
