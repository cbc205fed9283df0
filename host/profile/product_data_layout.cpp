/*
 * Maps a profile key to its fixed place in one of the two product-data blocks. FindFieldSlot scans
 * one constant table and returns a pointer into it, which stays valid for the whole run.
 * IsComposedField recognises two keys that have no slot, so callers should ask it first: the
 * lookup gives null for them as for an unknown key.
 */
#include "profile/product_data_layout.h"

#include <string>

namespace profile {
namespace {

using F = FieldForm;
constexpr Block k1 = Block::kFirst;
constexpr Block k2 = Block::kSecond;

constexpr FieldSlot kSlots[] = {
    {0, "serial_number", k2, 0x000, 10, F::kText},
    {1, "product_name", k2, 0x0D2, 32, F::kText},
    {2, nullptr, k2, 0x098, 8, F::kText},
    {3, "uuid", k2, 0x0A0, 16, F::kUuid},
    {4, "sku", k2, 0x0C4, 14, F::kText},
    {5, "localization", k2, 0x094, 3, F::kText},
    {6, nullptr, k2, 0x020, 6, F::kText},
    {8, nullptr, k2, 0x087, 2, F::kText},
    {16, nullptr, k2, 0x08F, 1, F::kByte},
    {17, "firmware_characteristics", k2, 0x0F8, 1, F::kByte},
    {20, "enclosure_oem", k2, 0x0FA, 1, F::kByte},
    {21, nullptr, k2, 0x0FB, 1, F::kByte},
    {22, nullptr, k2, 0x08C, 1, F::kByte},
    {23, nullptr, k2, 0x08D, 1, F::kByte},
    {24, nullptr, k2, 0x08E, 1, F::kByte},
    {25, nullptr, k2, 0x0FD, 1, F::kByte},
    {26, "generation", k2, 0x089, 3, F::kText},
    {27, nullptr, k2, 0x0F4, 1, F::kByte},
    {32, "asset_tag", k2, 0x0B0, 20, F::kText},
    {33, "baseboard_serial", k2, 0x070, 19, F::kText},
    {35, nullptr, k2, 0x028, 1, F::kText},
    {36, nullptr, k2, 0x029, 1, F::kByte},
    {37, nullptr, k2, 0x027, 1, F::kByte},
    {38, nullptr, k2, 0x030, 1, F::kByte},
    {29, nullptr, k1, 0x000, 2, F::kBytes},
    {30, nullptr, k1, 0x002, 1, F::kByte},
    {31, nullptr, k1, 0x003, 1, F::kByte},
    {-1, "build_id", k1, 0x023, 21, F::kText},
    {-1, "feature_text", k1, 0x038, 200, F::kText},
};

}  // namespace

// The same key can fail in the other block: "uuid" exists only in the second. "serial_number" and
// "field_0" reach one slot, and an id of -1 never matches a "field_" key.
const FieldSlot* FindFieldSlot(Block block, std::string_view key) {
  for (const FieldSlot& slot : kSlots) {
    if (slot.block != block) continue;
    if (slot.name != nullptr && key == slot.name) return &slot;
    if (slot.id >= 0 && key == "field_" + std::to_string(slot.id)) return &slot;
  }
  return nullptr;
}

bool IsComposedField(std::string_view key) {
  return key == "field_7" || key == "field_19";
}

}  // namespace profile
