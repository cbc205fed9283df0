/*
 * Plays the battery's side of a request made through EC RAM. StartRequest opens a record,
 * OnRequestRead counts polls until the configured delay is used up, then Answer fills the window
 * and count and the record is logged. At most one request is open at a time.
 */
#include "machine/smart_battery.h"

#include <algorithm>

namespace sim {

namespace {

// SBS register numbers the battery answers.
constexpr uint8_t kDesignCapacityRegister = 0x18, kDesignVoltageRegister = 0x19,
                  kSpecificationInfo = 0x1A, kManufactureDate = 0x1B, kSerialNumber = 0x1C,
                  kManufacturerName = 0x20, kDeviceName = 0x21, kDeviceChemistry = 0x22;

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void PutWord(EcRam& ram, uint8_t offset, uint16_t value) {
  ram[offset] = static_cast<uint8_t>(value);
  ram[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void SmartBattery::PowerOn(EcRam& ram) const {
  const bool present = battery_.present;
  // Only the presence bit changes; the other bits of the byte keep what the RAM held.
  ram[kPresence] = static_cast<uint8_t>(present ? ram[kPresence] | kPresenceBit
                                                : ram[kPresence] & ~kPresenceBit);
  ram[kPresence2] = static_cast<uint8_t>(present ? ram[kPresence2] | kPresence2Bit
                                                 : ram[kPresence2] & ~kPresence2Bit);
  PutWord(ram, kDesignCapacity, present ? battery_.design_capacity : 0);
  PutWord(ram, kDesignVoltage, present ? battery_.design_voltage : 0);
}

void SmartBattery::Close() {
  // An open request is logged even when unanswered, with completed still false, so a request
  // overtaken by a new one stays visible.
  if (has_current_) log_.Add(current_);
  has_current_ = false;
  pending_ = false;
}

void SmartBattery::StartRequest(uint8_t request, uint64_t time_ns) {
  Close();
  // Writing zero drops the outstanding request and opens none.
  if (request == 0) return;
  current_ = BatteryRequest{time_ns, request, 0, 0, false};
  has_current_ = true;
  pending_ = true;
}

void SmartBattery::OnRequestRead(EcRam& ram) {
  if (!pending_) return;
  // With a delay of 2, two reads are counted and the third brings the answer; with 0 the first
  // read does.
  if (current_.polls < battery_.answer_delay_polls) {
    ++current_.polls;
    return;
  }
  current_.count = Answer(current_.request, ram);
  current_.completed = true;
  ram[kRequestRegister] = 0;
  Close();
}

uint8_t SmartBattery::AnswerBlock(const std::string& text, EcRam& ram) const {
  // Clearing the whole window keeps the tail of a longer earlier text from following a shorter
  // one. The override changes only the reported count, not the bytes placed here.
  std::fill_n(ram.begin() + kWindow, kWindowSize, 0);
  const size_t length = std::min<size_t>(text.size(), kWindowSize);
  std::copy_n(text.begin(), length, ram.begin() + kWindow);
  return battery_.block_count_override.value_or(static_cast<uint8_t>(length));
}

uint8_t SmartBattery::Answer(uint8_t request, EcRam& ram) const {
  uint8_t count = 0;
  // An absent battery, the second battery's bit or an unknown register gives count 0 and leaves
  // the window as it was; OnRequestRead still marks the request completed.
  if (battery_.present && (request & kSecondBattery) == 0) {
    // A word overwrites just the first two window bytes, so readers must go by the count.
    auto word = [&](uint16_t value) {
      PutWord(ram, kWindow, value);
      return uint8_t{2};
    };
    switch (request) {
      case kDesignCapacityRegister:
        count = word(battery_.design_capacity);
        break;
      case kDesignVoltageRegister:
        count = word(battery_.design_voltage);
        break;
      case kSpecificationInfo:
        count = word(battery_.specification_info);
        break;
      case kManufactureDate:
        count = word(battery_.manufacture_date);
        break;
      case kSerialNumber:
        count = word(battery_.serial_number);
        break;
      case kManufacturerName:
        count = AnswerBlock(battery_.manufacturer_name, ram);
        break;
      case kDeviceName:
        count = AnswerBlock(battery_.device_name, ram);
        break;
      case kDeviceChemistry:
        count = AnswerBlock(battery_.device_chemistry, ram);
        break;
      default:
        break;  // not answered by the battery
    }
  }
  ram[kCount] = count;
  return count;
}

std::vector<BatteryRequest> SmartBattery::Requests() const {
  std::vector<BatteryRequest> requests = log_.records();
  // The open request comes last, as it began after those already logged.
  if (has_current_) requests.push_back(current_);
  return requests;
}

}  // namespace sim
