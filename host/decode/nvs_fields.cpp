#include "decode/nvs_fields.h"

namespace decode {
namespace {

constexpr NvsShow kNumber = NvsShow::kNumber;

constexpr NvsField kNvsFields[] = {
    {"setup_option_89", 0x099, 1, kNumber},  // 1: "Setup" byte 89 nonzero
    {"setup_option_40", 0x09B, 1, kNumber},  // 1: "Setup" byte 40 nonzero
    {"reserved_zero", 0x09C, 1, kNumber},    // always written as 0
    {"wlan_vendor_id", 0x09D, 2, kNumber},
    {"wlan_device_id", 0x09F, 2, kNumber},
    {"wlan_subsystem_vendor_id", 0x0A1, 2, kNumber},
    {"wlan_subsystem_id", 0x0A3, 2, kNumber},
    {"bluetooth_vendor_id", 0x0A5, 2, kNumber},  // the combo module's when that one was found
    {"bluetooth_product_id", 0x0A7, 2, kNumber},
    {"aux_usb_vendor_id", 0x0A9, 2, kNumber},
    {"aux_usb_product_id", 0x0AB, 2, kNumber},
    {"wimax_vendor_id", 0x0AD, 2, kNumber},
    {"wimax_product_id", 0x0AF, 2, kNumber},
    {"memory_above_4g", 0x0B5, 1, kNumber},  // 1: more than 4096 MB installed
    {"platform_ready", 0x0B6, 1, kNumber},   // 1 once the platform was programmed
    {"product_bcd_0", 0x0B7, 1, kNumber},    // product data BCD bytes 0 to 3, or 0x20 0 0 0
    {"product_bcd_1", 0x0B8, 1, kNumber},
    {"product_bcd_2", 0x0B9, 1, kNumber},
    {"product_bcd_3", 0x0BA, 1, kNumber},
    {"cmos_72_copy", 0x0BC, 1, kNumber},     // lower-bank CMOS byte 0x72
    {"filler", 0x0BD, 37, NvsShow::kBytes},  // 0xFF in every byte
    {"filler_end", 0x0E2, 1, kNumber},
    {"board_subsystem_byte", 0x0E4, 1, kNumber},  // bits 16 to 23 of the board subsystem ID
    {"platform_record_byte", 0x400, 4, kNumber},  // byte 0x14 of the platform record
};

constexpr bool InOrderAndInside() {
  uint32_t end = 0;
  for (const NvsField& f : kNvsFields) {
    if (f.width == 0 || f.offset < end || f.offset + f.width > kNvsAreaSize) return false;
    if (f.show == kNumber && f.width > 8) return false;
    end = f.offset + f.width;
  }
  return true;
}
static_assert(InOrderAndInside(), "fields in offset order, apart, inside the area");

}  // namespace

std::span<const NvsField> NvsFields() {
  return kNvsFields;
}

const NvsField* FindNvsField(std::string_view name) {
  for (const NvsField& f : kNvsFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

const NvsField* NvsFieldAt(uint32_t offset) {
  for (const NvsField& f : kNvsFields) {
    if (offset >= f.offset && offset - f.offset < f.width) return &f;
  }
  return nullptr;
}

std::span<const uint8_t> NvsFieldBytes(const NvsField& field, std::span<const uint8_t> area) {
  if (field.offset > area.size() || area.size() - field.offset < field.width) return {};
  return area.subspan(field.offset, field.width);
}

std::optional<uint64_t> NvsFieldNumber(const NvsField& field, std::span<const uint8_t> area) {
  const std::span<const uint8_t> bytes = NvsFieldBytes(field, area);
  if (field.show != kNumber || field.width > 8 || bytes.size() != field.width) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace decode
