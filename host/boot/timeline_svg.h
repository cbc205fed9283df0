// The boot's timeline as a self-contained SVG picture: moments, hook-list runs, callbacks and
// hooks, EC transactions and delays as bars along simulated time, each with its figures as a
// tooltip. Drawn from a report's timing section.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

namespace sim {

void WriteTimelineSvg(const nlohmann::json& report, std::ostream& out);

}  // namespace sim
