// The fields of the platform NVS area, the 4 KiB block that the DSDT's control methods see as the
// operation region EXBU: one table, in offset order, of every field the driver writes. Fields are
// packed and little-endian; every byte outside them stays zero.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace decode {

inline constexpr uint32_t kNvsAreaSize = 0x1000;

// How a report shows a field: as a little-endian number, or as its bytes in order.
enum class NvsShow : uint8_t { kNumber, kBytes };

struct NvsField {
  const char* name;
  uint32_t offset;  // bytes from the start of the area
  uint32_t width;   // bytes
  NvsShow show;
};

// Every field, in offset order; no two overlap and all lie inside kNvsAreaSize bytes.
std::span<const NvsField> NvsFields();

// The field of that name, or null.
const NvsField* FindNvsField(std::string_view name);

// The field that holds the byte at `offset`, or null when the byte belongs to no field.
const NvsField* NvsFieldAt(uint32_t offset);

// The field's bytes inside `area`; empty when the area is too short to hold the whole field.
std::span<const uint8_t> NvsFieldBytes(const NvsField& field, std::span<const uint8_t> area);

// The little-endian value of a field shown as a number (at most 8 bytes wide); nothing for a
// field shown as bytes or when the area is too short to hold it.
std::optional<uint64_t> NvsFieldNumber(const NvsField& field, std::span<const uint8_t> area);

}  // namespace decode
