// Input layouts of the fuzz targets that build a machine from their input, shared with the seed
// generator so that the seeds it writes are inputs the targets read the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "support/input_cursor.h"

namespace fuzzing {

// product_data: the first kFlashBytesPerBlock bytes of the first block, then as many of the
// second (the driver reads no further); missing bytes stay erased (0xFF).
constexpr size_t kFlashBytesPerBlock = 0x100;

// battery: the record's request code, one more register and its access size (0 byte, 1 word,
// 2 block, 3 unsupported), flags (bit 0 present, bit 1 block-count override), the override count,
// the polls before the EC answers, serial number, manufacture date, specification info, design
// capacity and voltage (16 bits each, little-endian), the 256 bytes of EC RAM, then the
// manufacturer name, device name and chemistry, each as a length byte and that many bytes. Missing
// bytes are 0.
struct BatteryInput {
  uint8_t request = 0x10;
  uint8_t extra_register = 0x20;
  uint8_t extra_access = 2;
  profile::Bytes ram = profile::Bytes(256, 0);
  profile::Battery battery;
};

inline BatteryInput DecodeBatteryInput(const uint8_t* data, size_t size) {
  InputCursor in(data, size);
  BatteryInput input;
  profile::Battery& battery = input.battery;
  input.request = in.Byte();
  input.extra_register = in.Byte();
  input.extra_access = in.Byte();
  uint8_t flags = in.Byte();
  battery.present = (flags & 1) != 0;
  uint8_t count = in.Byte();
  if (flags & 2) battery.block_count_override = count;
  battery.answer_delay_polls = in.Byte();
  battery.serial_number = in.Word();
  battery.manufacture_date = in.Word();
  battery.specification_info = in.Word();
  battery.design_capacity = in.Word();
  battery.design_voltage = in.Word();
  for (uint8_t& byte : input.ram) byte = in.Byte();
  battery.manufacturer_name = in.Text();
  battery.device_name = in.Text();
  battery.device_chemistry = in.Text();
  return input;
}

inline std::vector<uint8_t> EncodeBatteryInput(const profile::Bytes& ram,
                                               const profile::Battery& battery) {
  std::vector<uint8_t> out = {0x10, 0x20, 2};  // the whole record, and a manufacturer-name read
  auto word = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto text = [&](const std::string& s) {
    size_t n = s.size() < 255 ? s.size() : 255;
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  };
  out.push_back(
      static_cast<uint8_t>((battery.present ? 1 : 0) | (battery.block_count_override ? 2 : 0)));
  out.push_back(battery.block_count_override.value_or(0));
  out.push_back(
      static_cast<uint8_t>(battery.answer_delay_polls > 255 ? 255 : battery.answer_delay_polls));
  word(battery.serial_number);
  word(battery.manufacture_date);
  word(battery.specification_info);
  word(battery.design_capacity);
  word(battery.design_voltage);
  out.insert(out.end(), ram.begin(), ram.end());
  text(battery.manufacturer_name);
  text(battery.device_name);
  text(battery.device_chemistry);
  return out;
}

}  // namespace fuzzing
