// A report's text parsed with its nesting bounded and its arrays sized once: the comparison and
// the library's own copies and comparisons recurse once per level, and an array grown element
// by element would hold up to twice its room, copied at every doubling.
#include <stdexcept>
#include <vector>

#include "report/report_diff.h"

namespace sim {
namespace {

using nlohmann::json;

// What one pass over the text finds: its deepest nesting (counted up to one past the limit) and
// how many elements each array holds, in the order the arrays open. Brackets and commas inside
// strings do not count; malformed text is left to the parser.
struct TextShape {
  size_t deepest = 0;
  std::vector<uint32_t> array_sizes;
};

TextShape Scan(const std::string& text, size_t limit) {
  TextShape shape;
  constexpr size_t kObject = SIZE_MAX;
  std::vector<size_t> open;  // per level: its array's entry in array_sizes, or kObject
  bool in_string = false, escaped = false, fresh = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    // The first thing after '[' other than ']' is the array's first element.
    if (fresh && c != ']') ++shape.array_sizes[open.back()];
    fresh = false;
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (open.size() + 1 > limit) {
        shape.deepest = open.size() + 1;
        return shape;
      }
      if (c == '[') {
        open.push_back(shape.array_sizes.size());
        shape.array_sizes.push_back(0);
        fresh = true;
      } else {
        open.push_back(kObject);
      }
      shape.deepest = std::max(shape.deepest, open.size());
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
    } else if (c == ',' && !open.empty() && open.back() != kObject) {
      ++shape.array_sizes[open.back()];
    }
  }
  return shape;
}

// Builds the document from the parser's events (the parser keeps its own stack, it does not
// recurse), giving each array its room from the scan before its first element.
class DomBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  DomBuilder(const std::vector<uint32_t>& array_sizes, const std::string& name, bool first_only)
      : array_sizes_(array_sizes), name_(name), first_only_(first_only) {}
  ~DomBuilder() { ReleaseReport(root_); }  // what was built of text that failed to parse
  DomBuilder(const DomBuilder&) = delete;
  DomBuilder& operator=(const DomBuilder&) = delete;

  json Take() { return std::move(root_); }

  // Each returns false to stop the parse once the first element of a list is complete.
  bool null() { return Scalar(nullptr); }
  bool boolean(bool value) { return Scalar(value); }
  bool number_integer(number_integer_t value) { return Scalar(value); }
  bool number_unsigned(number_unsigned_t value) { return Scalar(value); }
  bool number_float(number_float_t value, const string_t&) { return Scalar(value); }
  bool string(string_t& value) { return Scalar(std::move(value)); }
  bool binary(binary_t& value) { return Scalar(json::binary(std::move(value))); }
  bool start_object(std::size_t) {
    open_.push_back(Add(json::value_t::object));
    return true;
  }
  bool key(string_t& key) {
    member_ = &(*open_.back())[key];
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return !FirstElementDone();
  }
  bool start_array(std::size_t) {
    json* array = Add(json::value_t::array);
    if (next_array_ < array_sizes_.size()) {
      array->get_ref<json::array_t&>().reserve(array_sizes_[next_array_++]);
    }
    open_.push_back(array);
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return !FirstElementDone();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw std::runtime_error(name_ + ": not a JSON report: " + e.what());
  }

 private:
  // A value goes into the innermost open array, as the member of the key just read, or is the
  // document. Containers further out are never grown while one inside them is open, so the
  // pointers kept to open containers stay good.
  template <typename Value>
  bool Scalar(Value&& value) {
    Add(std::forward<Value>(value));
    return !FirstElementDone();
  }

  // Whether the parse can stop: the first element of a top-level array has just been closed.
  bool FirstElementDone() const { return first_only_ && open_.size() == 1 && root_.is_array(); }

  template <typename Value>
  json* Add(Value&& value) {
    if (open_.empty()) {
      root_ = json(std::forward<Value>(value));
      return &root_;
    }
    json* top = open_.back();
    if (top->is_array()) {
      auto& elements = top->get_ref<json::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *member_ = json(std::forward<Value>(value));
    return member_;
  }

  const std::vector<uint32_t>& array_sizes_;
  const std::string& name_;
  const bool first_only_;
  size_t next_array_ = 0;
  json root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
};

void Release(json& value, size_t depth) {
  if (depth > kMaxReportDepth + 1) return;  // never reached: deeper text is refused
  if (value.is_array()) {
    auto& elements = value.get_ref<json::array_t&>();
    while (!elements.empty()) {
      Release(elements.back(), depth + 1);
      elements.pop_back();
    }
    json::array_t().swap(elements);
  } else if (value.is_object()) {
    auto& members = value.get_ref<json::object_t&>();
    while (!members.empty()) {
      Release(members.begin()->second, depth + 1);
      members.erase(members.begin());
    }
  }
  value = nullptr;
}

}  // namespace

void ReleaseReport(json& report) {
  Release(report, 0);
}

json ParseReportText(const std::string& text, const std::string& name, bool first_of_list) {
  const TextShape shape = Scan(text, kMaxReportDepth);
  if (shape.deepest > kMaxReportDepth) {
    throw std::runtime_error(name + ": nested deeper than " + std::to_string(kMaxReportDepth) +
                             " levels, not a boot report");
  }
  DomBuilder builder(shape.array_sizes, name, first_of_list);
  json::sax_parse(text, &builder);
  return builder.Take();
}

}  // namespace sim
