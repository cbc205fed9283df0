/*
 * Drives the JSON library's internal serializer directly, because the public dump() has no
 * parameter for a starting depth.
 */
#include "boot/json_writer.h"

namespace sim {

void WriteIndentedJson(const nlohmann::json& value, unsigned indent, std::ostream& out) {
  // Strict handling throws on invalid UTF-8, by which time part of the text may already be
  // written.
  nlohmann::detail::serializer<nlohmann::json> serializer(
      nlohmann::detail::output_adapter<char>(out), ' ', nlohmann::json::error_handler_t::strict);
  serializer.dump(value, true, false, 2, indent);
}

}  // namespace sim
