// Report objects built member by member. An initializer list of key-value pairs builds each pair
// as a two-element array first and then copies it into the object; a report has a few thousand
// members, so its sections add them here straight into the object's map instead.
#pragma once

#include <utility>

#include <nlohmann/json.hpp>

namespace sim {

class JsonObject {
 public:
  JsonObject() : value_(nlohmann::json::value_t::object) {}

  // Keys given in their sorted order (the order the object keeps them in) go in without a search.
  template <typename Value>
  JsonObject& Add(const char* key, Value&& value) {
    nlohmann::json::object_t& members = value_.get_ref<nlohmann::json::object_t&>();
    members.emplace_hint(members.end(), key, std::forward<Value>(value));
    return *this;
  }

  nlohmann::json Take() { return std::move(value_); }

 private:
  nlohmann::json value_;
};

// An array with room for `size` elements.
inline nlohmann::json JsonArray(size_t size) {
  nlohmann::json array = nlohmann::json::array();
  array.get_ref<nlohmann::json::array_t&>().reserve(size);
  return array;
}

}  // namespace sim
