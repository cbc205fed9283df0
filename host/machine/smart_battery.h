// The smart battery behind the EC. Software writes an SBS register number to the EC's request
// register (RAM 0xAB; bit 7 set asks for battery 1, which this machine does not have). After a
// number of reads of the request register the EC has the answer: a word in RAM 0x04 (low) and
// 0x05 (high), or a block in the data window 0x04..0x23, with the byte count in 0x24; then it
// clears the request register. Registers the battery does not answer give a count of 0.
#pragma once

#include <array>
#include <cstdint>

#include "machine/bounded_log.h"
#include "profile/profile.h"

namespace sim {

using EcRam = std::array<uint8_t, 256>;

struct BatteryRequest {
  uint64_t time_ns = 0;
  uint8_t request = 0;     // the byte written to the request register
  uint8_t count = 0;       // the count the EC put in 0x24
  uint32_t polls = 0;      // reads of the request register until the answer
  bool completed = false;  // the answer arrived
};

class SmartBattery {
 public:
  static constexpr uint8_t kRequestRegister = 0xAB;
  static constexpr uint8_t kWindow = 0x04, kWindowSize = 32, kCount = 0x24;
  static constexpr uint8_t kPresence = 0xA4, kPresenceBit = 0x01;
  static constexpr uint8_t kPresence2 = 0x69, kPresence2Bit = 0x40;
  static constexpr uint8_t kDesignCapacity = 0x70, kDesignVoltage = 0x74;
  static constexpr uint8_t kSecondBattery = 0x80;

  explicit SmartBattery(const profile::Battery& battery) : battery_(battery) {}

  // The presence bits and design values the EC keeps in its RAM from power-on.
  void PowerOn(EcRam& ram) const;
  // The EC saw `request` written to the request register (0 withdraws a pending request).
  void StartRequest(uint8_t request, uint64_t time_ns);
  // The EC is about to answer a read of the request register.
  void OnRequestRead(EcRam& ram);

  const profile::Battery& profile() const { return battery_; }
  bool busy() const { return pending_; }
  // Every request, the one in progress included.
  std::vector<BatteryRequest> Requests() const;

 private:
  uint8_t Answer(uint8_t request, EcRam& ram) const;
  uint8_t AnswerBlock(const std::string& text, EcRam& ram) const;
  void Close();

  profile::Battery battery_;
  bool pending_ = false;
  bool has_current_ = false;
  BatteryRequest current_;
  BoundedLog<BatteryRequest> log_;
};

}  // namespace sim
