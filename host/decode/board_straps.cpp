#include "decode/board_straps.h"

namespace decode {
namespace {

constexpr uint32_t kSubsystemVendorId = 0x7E51;
constexpr uint32_t kDeviceBit4Set = 0x22A9;  // bit 4 wins over every other bit
// Without bit 4: by the field of bits 2-1, plus 1 when bit 0 is set; bit 3 plays no part.
constexpr uint32_t kDeviceByBits2And1[4] = {0x2260, 0x2262, 0x2264, 0x2260};

}  // namespace

StrapDecoding DecodeStraps(uint8_t levels) {
  const unsigned bits2and1 = (levels >> 1) & 3;
  const bool bit0 = (levels & 0x01) != 0;
  const bool bit4 = (levels & 0x10) != 0;
  const uint32_t device = bit4 ? kDeviceBit4Set : kDeviceByBits2And1[bits2and1] + (bit0 ? 1 : 0);
  return {
      .bit0_clear = !bit0,
      .bit1_not_bit2 = bits2and1 == 1,
      .bit2_not_bit1 = bits2and1 == 2,
      .bit1_equal_bit2 = bits2and1 == 0 || bits2and1 == 3,
      .bit3_set = (levels & 0x08) != 0,
      .bit4_set = bit4,
      .board_subsystem_id = device << 16 | kSubsystemVendorId,
  };
}

}  // namespace decode
