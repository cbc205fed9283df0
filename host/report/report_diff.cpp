#include "report/report_diff.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "report/report_diff_align.h"
#include "report/report_diff_terms.h"

namespace sim {
namespace {

using nlohmann::json;

bool IsHex(const std::string& s) {
  if (s.size() % 2 != 0 || s.size() < 8) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "0x43: 01 -> 02, 0x67: ..." for the bytes of two hex strings of one length; `count` is set to
// the number of bytes that differ.
std::string ByteDetail(const std::string& a, const std::string& b, size_t& count) {
  constexpr size_t kShown = 12;
  std::string detail;
  count = 0;
  for (size_t i = 0; i < a.size(); i += 2) {
    if (a.compare(i, 2, b, i, 2) == 0) continue;
    if (++count <= kShown) {
      char offset[24];
      std::snprintf(offset, sizeof offset, "0x%02zX", i / 2);
      detail += std::string(detail.empty() ? "" : ", ") + offset + ": " + a.substr(i, 2) + " -> " +
                b.substr(i, 2);
    }
  }
  if (count > kShown) detail += ", ... (" + std::to_string(count) + " bytes differ)";
  return detail;
}

// A value for the JSON form as it is: a scalar, a string no longer than a line.
json Scalar(const json& value) {
  const bool long_string = value.is_string() && value.get_ref<const std::string&>().size() > 100;
  return value.is_structured() || long_string ? json() : value;
}

// A hash of what an element is, leaving its time fields out: the identity that aligns arrays.
uint64_t Identity(const json& value) {
  uint64_t h = static_cast<uint64_t>(value.type()) * 0x9E3779B97F4A7C15ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (IsTimeField(it.key())) continue;
      mix(std::hash<std::string>{}(it.key()));
      mix(Identity(it.value()));
    }
  } else if (value.is_array()) {
    for (const json& e : value) mix(Identity(e));
  } else {
    mix(std::hash<json>{}(value));
  }
  return h;
}

using Fields = std::vector<DiffField>;

class Differ {
 public:
  // `work`: the alignment table entries left for the whole comparison.
  Differ(const std::string& area, ReportDiff& diff, size_t& work)
      : area_(area), diff_(diff), summary_(diff.areas[area]), work_(work) {}

  // The area's own fields go to its summary, its arrays' elements to the list. An area that
  // only one report has is said to be so, not compared with nothing.
  void CompareArea(const json* a, const json* b) {
    Fields fields;
    if (a != nullptr && b != nullptr) {
      Compare(*a, *b, "", area_, 1, fields);
    } else {
      fields.push_back(
          {"", a != nullptr ? DiffKind::kOnlyInA : DiffKind::kOnlyInB, "", "", "", {}, {}});
    }
    diff_.total += fields.size();
    summary_.fields = std::move(fields);
    if (summary_.fields.empty() && summary_.sequences.empty() && summary_.unlisted == 0) {
      diff_.areas.erase(area_);
    }
  }

 private:
  static std::string Join(const std::string& where, const std::string& field) {
    if (field.empty()) return where;
    return where.empty() ? field : where + " " + field;
  }

  // Scalars that differ are added to `into` under `field`; arrays add their elements to the
  // list, named after `where`. Returns how many differences it found (times moved not counted).
  size_t Compare(const json& a, const json& b, const std::string& field, const std::string& where,
                 size_t depth, Fields& into) {
    if (depth > kMaxReportDepth) {
      throw std::runtime_error("report nested deeper than " + std::to_string(kMaxReportDepth) +
                               " levels");
    }
    if (a == b) return 0;
    if (a.is_object() && b.is_object()) return CompareObjects(a, b, field, where, depth, into);
    if (a.is_array() && b.is_array()) return CompareArrays(a, b, field, where, depth);
    DiffField change{field, DiffKind::kChanged, ShownValue(a), ShownValue(b),
                     "",    Scalar(a),          Scalar(b)};
    if (a.is_string() && b.is_string()) {
      const std::string& sa = a.get_ref<const std::string&>();
      const std::string& sb = b.get_ref<const std::string&>();
      if (sa.size() == sb.size() && IsHex(sa) && IsHex(sb)) {
        size_t bytes = 0;
        change.detail = ByteDetail(sa, sb, bytes);
        change.field += bytes == 1 ? " byte" : " bytes";
        change.a.clear();
        change.b.clear();
      }
    }
    AddField(into, std::move(change));
    return 1;
  }

  // An element's (or an area's) fields are listed up to the area's bound, like its elements.
  void AddField(Fields& into, DiffField change) {
    if (into.size() < kMaxListedPerArea) {
      into.push_back(std::move(change));
    } else {
      ++summary_.unlisted;
      ++diff_.total;
    }
  }

  size_t CompareObjects(const json& a, const json& b, const std::string& field,
                        const std::string& where, size_t depth, Fields& into) {
    size_t found = 0;
    std::vector<const std::string*> only_a, only_b;  // keys of the documents themselves
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (in_element_ > 0 && IsTimeField(it.key())) continue;
      if (b.contains(it.key())) {
        found += Compare(it.value(), b[it.key()], Join(field, it.key()), where, depth + 1, into);
      } else {
        only_a.push_back(&it.key());
      }
    }
    for (auto it = b.begin(); it != b.end(); ++it) {
      if (!a.contains(it.key()) && !(in_element_ > 0 && IsTimeField(it.key()))) {
        only_b.push_back(&it.key());
      }
    }
    found += OneSide(a, only_a, DiffKind::kOnlyInA, field, into);
    found += OneSide(b, only_b, DiffKind::kOnlyInB, field, into);
    return found;
  }

  // A few fields on one side are shown with their values, more as one entry of their names.
  size_t OneSide(const json& object, const std::vector<const std::string*>& keys, DiffKind kind,
                 const std::string& field, Fields& into) {
    constexpr size_t kEach = 3;
    if (keys.empty()) return 0;
    if (keys.size() <= kEach) {
      for (const std::string* key : keys) {
        const std::string shown = ShownValue(object[*key]);
        const bool in_a = kind == DiffKind::kOnlyInA;
        AddField(into,
                 {Join(field, *key), kind, in_a ? shown : "", in_a ? "" : shown, "",
                  in_a ? Scalar(object[*key]) : json(), in_a ? json() : Scalar(object[*key])});
      }
      return keys.size();
    }
    std::string names;
    for (const std::string* key : keys) {
      if (names.size() > 80) {
        names += ", ...";
        break;
      }
      names += (names.empty() ? "" : ", ") + ShownValue(*key, 40);
    }
    AddField(into,
             {Join(field, std::to_string(keys.size()) + " fields"), kind, "", "", names, {}, {}});
    return 1;
  }

  size_t CompareArrays(const json& a, const json& b, const std::string& field,
                       const std::string& where, size_t depth) {
    // The array's own name: the last word of its field path, or the area for a top-level array.
    const std::string name = field.empty() ? area_ : field.substr(field.rfind(' ') + 1);
    const std::string place = where == area_ && !field.empty() ? field : Join(where, field);
    DiffTally& tally = summary_.sequences[name];
    std::vector<uint64_t> ids_a, ids_b;
    ids_a.reserve(a.size());
    ids_b.reserve(b.size());
    for (const json& e : a) ids_a.push_back(Identity(e));
    for (const json& e : b) ids_b.push_back(Identity(e));
    const Alignment alignment = Align(ids_a, ids_b);
    ids_a = {};
    ids_b = {};
    if (!alignment.aligned) {
      Push({area_,
            place,
            DiffKind::kNote,
            {},
            std::to_string(a.size()) + " and " + std::to_string(b.size()) +
                " elements, more than can be aligned: the unmatched middle is compared by position",
            1});
    }
    Lonely lonely;
    size_t found = 0, moved = 0;
    std::string first_move;
    auto matched = [&](size_t x, size_t y) {
      if (a[x] != b[y] && moved++ == 0) first_move = MoveExample(a[x], b[y], name);
    };  // one identity: what differs is a time
    for (size_t k = 0; k < alignment.prefix; ++k) matched(k, k);
    size_t i = alignment.prefix, j = alignment.prefix;
    for (const auto& [x, y] : alignment.pairs) {
      found += Gap(a, i, x, b, j, y, name, place, depth, tally, lonely);
      matched(x, y);
      i = x + 1;
      j = y + 1;
    }
    const size_t a_end = a.size() - alignment.suffix, b_end = b.size() - alignment.suffix;
    found += Gap(a, i, a_end, b, j, b_end, name, place, depth, tally, lonely);
    for (size_t k = 0; k < alignment.suffix; ++k) matched(a_end + k, b_end + k);
    const size_t only_a = Lonely::Count(lonely.a), only_b = Lonely::Count(lonely.b);
    tally.only_a += only_a;
    tally.only_b += only_b;
    found += only_a + only_b;
    Lone(a, lonely.a, DiffKind::kOnlyInA, name, place);
    Lone(b, lonely.b, DiffKind::kOnlyInB, name, place);
    if (moved > 0) {
      tally.moved += moved;
      Push({area_, place, DiffKind::kTimesMoved, {}, "first: " + first_move, moved});
    }
    if (tally.only_a + tally.only_b + tally.changed + tally.moved == 0) {
      summary_.sequences.erase(name);
    }
    return found;
  }

  // "EC write 0x81 offset 0x44 time_us 570 -> 580": the first time field that moved.
  static std::string MoveExample(const json& a, const json& b, const std::string& array) {
    const std::string label = ElementLabel(array, a);
    if (a.is_object() && b.is_object()) {
      for (auto it = a.begin(); it != a.end(); ++it) {
        if (IsTimeField(it.key()) && b.contains(it.key()) && b[it.key()] != it.value()) {
          return label + " " + it.key() + " " + ShownValue(it.value()) + " -> " +
                 ShownValue(b[it.key()]);
        }
      }
    }
    return label;
  }

  // Elements with no partner, as runs [first, end) of positions: as few as the pairs.
  using Runs = std::vector<std::pair<size_t, size_t>>;
  struct Lonely {
    Runs a, b;
    static void Add(Runs& runs, size_t first, size_t end) {
      if (first == end) return;
      if (!runs.empty() && runs.back().second == first) {
        runs.back().second = end;
      } else {
        runs.emplace_back(first, end);
      }
    }
    static size_t Count(const Runs& runs) {
      size_t n = 0;
      for (const auto& [first, end] : runs) n += end - first;
      return n;
    }
  };

  // The elements between two matches, a[i, i_end) and b[j, j_end): those that name the same
  // thing are compared field by field, the rest are only on their side.
  size_t Gap(const json& a, size_t i, size_t i_end, const json& b, size_t j, size_t j_end,
             const std::string& name, const std::string& place, size_t depth, DiffTally& tally,
             Lonely& lonely) {
    const size_t n = i_end - i, m = j_end - j;
    size_t found = 0, x0 = i, y0 = j;
    // A scalar has no name but its value: a pair of them is named by its place in A.
    auto pair = [&](size_t x, size_t y) {
      Lonely::Add(lonely.a, x0, x);
      Lonely::Add(lonely.b, y0, y);
      const std::string label =
          a[x].is_structured() ? ElementLabel(name, a[x]) : place + " #" + std::to_string(x);
      if (ComparePair(a[x], b[y], label, depth)) {
        ++tally.changed;
        ++found;
      }
      x0 = x + 1;
      y0 = y + 1;
    };
    auto scalar = [](const json& e) { return !e.is_structured(); };
    const bool scalars = n == m && std::all_of(a.begin() + i, a.begin() + i_end, scalar) &&
                         std::all_of(b.begin() + j, b.begin() + j_end, scalar);
    if (!scalars && n > 0 && m > 0 && (n + 1) <= std::min(kMaxAlignCells, work_) / (m + 1)) {
      std::vector<uint64_t> la, lb;
      for (size_t k = i; k < i_end; ++k) {
        la.push_back(std::hash<std::string>{}(ElementLabel(name, a[k])));
      }
      for (size_t k = j; k < j_end; ++k) {
        lb.push_back(std::hash<std::string>{}(ElementLabel(name, b[k])));
      }
      // The names' alignment has no common ends to count: they were matched already.
      const Alignment names = Align(la, lb);
      for (size_t k = 0; k < names.prefix; ++k) pair(i + k, j + k);
      for (const auto& [x, y] : names.pairs) pair(i + x, j + y);
      for (size_t k = names.suffix; k > 0; --k) pair(i_end - k, j_end - k);
    } else {
      // By position: scalars in equal numbers (changed values), or a gap too long to align.
      for (size_t k = 0; k < std::min(n, m); ++k) pair(i + k, j + k);
    }
    Lonely::Add(lonely.a, x0, i_end);
    Lonely::Add(lonely.b, y0, j_end);
    return found;
  }

  // Two elements that name one thing: what differs in them is one entry of the list, ahead of
  // the entries of the arrays inside them.
  bool ComparePair(const json& a, const json& b, const std::string& label, size_t depth) {
    const size_t slot = Push({area_, label, DiffKind::kChanged, {}, "", 1});
    Fields fields;
    ++in_element_;
    const size_t inner = Compare(a, b, "", label, depth + 1, fields);
    --in_element_;
    if (!fields.empty()) {
      if (slot != kNotListed) diff_.differences[slot].fields = std::move(fields);
      return true;
    }
    // Nothing of its own differs (only the arrays inside it, or nothing): withdraw the entry.
    --diff_.total;
    if (slot == kNotListed) {
      --summary_.unlisted;
    } else {
      diff_.differences.erase(diff_.differences.begin() + static_cast<std::ptrdiff_t>(slot));
      --listed_;
    }
    return inner > 0;
  }

  // A few elements on one side are named one by one, more as one entry of what they were.
  void Lone(const json& array, const Runs& runs, DiffKind kind, const std::string& name,
            const std::string& place) {
    constexpr size_t kEach = 3;
    // A scalar element is shown by its value, after the array it is in.
    auto label = [&](size_t p) {
      return array[p].is_object() ? ElementLabel(name, array[p]) : ShownValue(array[p], 60);
    };
    const size_t count = Lonely::Count(runs);
    if (count <= kEach) {
      for (const auto& [first, end] : runs) {
        for (size_t p = first; p < end; ++p) {
          Push({area_, array[p].is_object() ? label(p) : place + " " + label(p), kind, {}, "", 1});
        }
      }
      return;
    }
    // What the elements are, by label in order of first appearance, with counts; the labels
    // of the first kLooked elements only, so that a huge run costs no more than a short one.
    constexpr size_t kLabels = 4, kLooked = 4096;
    std::vector<std::pair<std::string, size_t>> labels;
    size_t looked = 0;
    bool other = false;
    for (const auto& [first, end] : runs) {
      for (size_t p = first; p < end && looked < kLooked; ++p, ++looked) {
        const std::string shown = label(p);
        auto same = std::find_if(labels.begin(), labels.end(),
                                 [&](const auto& entry) { return entry.first == shown; });
        if (same != labels.end()) {
          ++same->second;
        } else if (labels.size() < kLabels) {
          labels.emplace_back(shown, 1);
        } else {
          other = true;
        }
      }
    }
    std::string detail;
    for (const auto& [shown, n] : labels) {
      detail += (detail.empty() ? "" : ", ") + shown + (n > 1 ? " x" + std::to_string(n) : "");
    }
    if (other || looked < count) detail += ", ...";
    Push({area_, place, kind, {}, detail, count});
  }

  Alignment Align(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    Alignment alignment = AlignSequences(a, b, std::min(kMaxAlignCells, work_));
    work_ -= std::min(work_, alignment.cells);
    return alignment;
  }

  static constexpr size_t kNotListed = SIZE_MAX;

  // Returns where the difference went in the list, or kNotListed past the area's bound.
  size_t Push(ReportDifference d) {
    ++diff_.total;
    if (listed_ >= kMaxListedPerArea) {
      ++summary_.unlisted;
      return kNotListed;
    }
    ++listed_;
    diff_.differences.push_back(std::move(d));
    return diff_.differences.size() - 1;
  }

  std::string area_;
  ReportDiff& diff_;
  AreaSummary& summary_;
  size_t& work_;
  size_t listed_ = 0;
  int in_element_ = 0;
};

}  // namespace

ReportDiff DiffReports(const json& a, const json& b, bool with_timing) {
  ReportDiff diff;
  size_t work = kMaxAlignWork;
  std::map<std::string, bool> areas;
  for (const json* report : {&a, &b}) {
    if (!report->is_object()) throw std::runtime_error("a report is a JSON object");
    for (auto it = report->begin(); it != report->end(); ++it) areas[it.key()] = true;
  }
  for (const auto& [area, unused] : areas) {
    if (area == "timing" && !with_timing) continue;
    const json* in_a = a.contains(area) ? &a[area] : nullptr;
    const json* in_b = b.contains(area) ? &b[area] : nullptr;
    Differ(area, diff, work).CompareArea(in_a, in_b);
  }
  return diff;
}

}  // namespace sim
