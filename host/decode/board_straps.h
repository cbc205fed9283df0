// What the board decoding makes of the eight strap pin levels: bit i is the level of pin i. Bits
// 1 and 2 are one 2-bit field, and so are bits 3 and 4; bits 5 to 7 are decoded by nothing.
#pragma once

#include <cstdint>

namespace decode {

struct StrapDecoding {
  bool bit0_clear;
  bool bit1_not_bit2;    // bits 2-1 are 01
  bool bit2_not_bit1;    // bits 2-1 are 10
  bool bit1_equal_bit2;  // bits 2-1 are 00 or 11
  bool bit3_set;
  bool bit4_set;
  // The board's PCI subsystem ID: the device ID in the high half, vendor 0x7E51 in the low half.
  uint32_t board_subsystem_id;
};

StrapDecoding DecodeStraps(uint8_t levels);

}  // namespace decode
