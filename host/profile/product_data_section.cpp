// [product_data.first] and [product_data.second]: the two flash blocks, authored by field name,
// by raw bytes from offset 0, and by byte overrides at offsets.
#include "profile/byte_values.h"
#include "profile/product_data_layout.h"
#include "profile/sections.h"

namespace profile {
namespace {

// Accepts an array of 16 bytes or a string of hex digits. Neither is reordered: a string starting
// 00112233 stores 00 11 22 33.
Bytes UuidBytes(const Source& source, const std::string& key, const toml::node& node) {
  if (node.is_array()) {
    const Bytes bytes = ValueBytes(source, key, node);
    if (bytes.size() != 16) Fail(source, key, "a UUID has 16 bytes", &node);
    return bytes;
  }
  std::string digits;
  for (char c : NodeString(source, key, node)) {
    if (c != '-' && c != '{' && c != '}') digits.push_back(c);
  }
  // ParseHex takes a node, so the stripped digits are wrapped in a temporary one. The length error
  // still points at the node the profile wrote.
  const Bytes bytes = ParseHex(source, key, toml::value<std::string>(digits));
  if (bytes.size() != 16) Fail(source, key, "a UUID has 32 hex digits", &node);
  return bytes;
}

// Turns a value into exactly as many bytes as its slot holds, so that the caller can claim and
// copy the result without a further length check.
Bytes SlotBytes(const Source& source, const std::string& key, const toml::node& node,
                const FieldSlot& slot) {
  switch (slot.form) {
    case FieldForm::kText: {
      const std::string text = SlotText(source, key, node, slot.length);
      // Starts from zeros, so a short text also clears the rest of its slot: "AB" in the 14-byte
      // sku gives 41 42 and twelve zeros, not leftover fill.
      Bytes bytes(slot.length, 0);
      std::copy(text.begin(), text.end(), bytes.begin());
      return bytes;
    }
    case FieldForm::kByte:
      return Bytes{static_cast<uint8_t>(NodeUnsigned(source, key, node, 0xFF))};
    case FieldForm::kBytes: {
      const Bytes bytes = ValueBytes(source, key, node);
      if (bytes.size() != slot.length || !node.is_array()) {
        Fail(source, key, "expected an array of " + std::to_string(slot.length) + " bytes", &node);
      }
      return bytes;
    }
    case FieldForm::kUuid:
      return UuidBytes(source, key, node);
  }
  return {};
}

// Layers the block from coarse to fine: fill, raw bytes from offset 0, named fields, byte map.
// Without `fill` or `raw` the block keeps its earlier contents where no field or override lands.
void ApplyBlock(const Source& source, const toml::node& node, const std::string& path, Block block,
                Bytes& data) {
  TableReader reader(source, NodeTable(source, path, node), path);
  if (auto fill = reader.Unsigned("fill", 0xFF)) std::fill(data.begin(), data.end(), *fill);
  if (const toml::node* raw = reader.Take("raw")) {
    const Bytes bytes = ParseHex(source, reader.PathOf("raw"), *raw);
    if (bytes.size() > data.size()) reader.FailAt("raw", "a block holds 4096 bytes");
    std::copy(bytes.begin(), bytes.end(), data.begin());
  }
  // Only named fields and byte overrides are claimed, so both may write over the fill and the raw
  // bytes.
  ByteClaims claims(data.size());
  for (const auto& [name, value] : reader.table()) {
    const std::string_view key = name.str();
    // Tested before the lookup, which would give null and lose this more helpful message.
    if (IsComposedField(key)) {
      reader.FailAt(key, "this field is composed from other bytes: set them in `bytes`");
    }
    const FieldSlot* slot = FindFieldSlot(block, key);
    // The loop also meets `fill`, `raw` and `bytes`, which have no slot and are handled outside
    // it.
    if (slot == nullptr) continue;  // left to Finish(), unless it is one of ours
    reader.Take(key);
    const Bytes bytes = SlotBytes(source, reader.PathOf(key), value, *slot);
    // Two names for one slot, such as serial_number and field_0, claim the same range here before
    // anything is copied.
    claims.Claim(source, reader.PathOf(key), slot->offset, bytes.size(), &value);
    std::copy(bytes.begin(), bytes.end(), data.begin() + slot->offset);
  }
  if (const toml::table* bytes = reader.Table("bytes")) {
    ApplyByteMap(source, reader.PathOf("bytes"), *bytes, data, claims);
  }
  reader.Finish();
}

}  // namespace

// Each block is optional, and one that is left out stays unchanged in the profile.
void ApplyProductData(const Source& source, const toml::node& node, Profile& profile) {
  TableReader reader(source, NodeTable(source, "product_data", node), "product_data");
  if (const toml::node* first = reader.Take("first")) {
    ApplyBlock(source, *first, "product_data.first", Block::kFirst, profile.product_data_first);
  }
  if (const toml::node* second = reader.Take("second")) {
    ApplyBlock(source, *second, "product_data.second", Block::kSecond, profile.product_data_second);
  }
  reader.Finish();
}

}  // namespace profile
