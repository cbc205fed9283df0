// Where each product-data field lives in the two flash blocks, so that a profile can author the
// blocks field by field ([product_data.first] / [product_data.second]).
#pragma once

#include <cstdint>
#include <string_view>

namespace profile {

enum class FieldForm {
  kText,   // ASCII text, zero-padded to the slot
  kByte,   // one byte (fields rendered as hex digits or nibbles of it)
  kBytes,  // raw bytes, an array of the slot's length
  kUuid,   // 16 bytes in stored order, written as 32 hex digits (dashes allowed)
};

enum class Block { kFirst, kSecond };

struct FieldSlot {
  int id;            // the field identifier; -1 for the first block's texts
  const char* name;  // key in the profile, besides "field_<id>"; null: only "field_<id>"
  Block block;
  uint16_t offset;
  uint16_t length;
  FieldForm form;
};

// The slot a key names in `block` ("serial_number", "field_0", ...); null when none.
const FieldSlot* FindFieldSlot(Block block, std::string_view key);

// True for identifiers whose text is composed from other bytes (7, 19): they are authored
// through their source bytes.
bool IsComposedField(std::string_view key);

}  // namespace profile
