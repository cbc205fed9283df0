// Test helpers: a profile for a small machine, and the host side of the EC handshake as a
// firmware driver performs it (bounded polls, whole transactions retried).
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "profile/profile.h"

namespace sim_test {

// Returned by value, so a test can change its own copy before it builds a Machine from it.
inline profile::Profile SmallProfile() {
  profile::Profile profile;
  profile.name = "test";
  profile.cmos[0xE9] = 0x02;  // EC at 0x66/0x62
  return profile;
}

// The port pair is read from the machine once, at construction. If CMOS loaded later moves the EC,
// an existing host keeps using the old ports, so make a new one.
class EcHost {
 public:
  static constexpr uint8_t kOutputFull = 0x01, kInputFull = 0x02;

  EcHost(sim::Machine& machine, uint32_t poll_limit = 65536)
      : machine_(machine),
        command_(machine.ec_command_port()),
        data_(machine.ec_data_port()),
        poll_limit_(poll_limit) {}

  bool WaitInputEmpty() { return Wait(kInputFull, 0); }
  bool WaitOutputFull() { return Wait(kOutputFull, kOutputFull); }

  // True means the byte was written, not that the EC took it. The second wait's result is dropped;
  // an IBF that stays set fails the first wait of the next byte instead.
  bool SendCommand(uint8_t command) {
    if (!WaitInputEmpty()) return false;
    machine_.Out8(command_, command);
    WaitInputEmpty();
    return true;
  }
  bool WriteData(uint8_t value) {
    if (!WaitInputEmpty()) return false;
    machine_.Out8(data_, value);
    WaitInputEmpty();
    return true;
  }
  bool ReadData(uint8_t* value) {
    if (!WaitOutputFull()) return false;
    *value = machine_.In8(data_);
    return true;
  }

  bool Read(uint8_t offset, uint8_t* value, int attempts = 5) {
    for (int i = 0; i < attempts; ++i) {
      if (SendCommand(0x80) && WriteData(offset) && ReadData(value)) return true;
    }
    return false;
  }
  // No answer follows the last byte, so true does not prove that the value was stored.
  bool Write(uint8_t offset, uint8_t value, int attempts = 5) {
    for (int i = 0; i < attempts; ++i) {
      if (SendCommand(0x81) && WriteData(offset) && WriteData(value)) return true;
    }
    return false;
  }
  uint8_t ReadOr0(uint8_t offset) {
    uint8_t value = 0;
    Read(offset, &value);
    return value;
  }

 private:
  // An undecoded port reads 0xFF, with both bits set: the wait for input empty times out, while a
  // wait for output full would succeed at once.
  bool Wait(uint8_t mask, uint8_t want) {
    for (uint32_t i = 0; i < poll_limit_; ++i) {
      if ((machine_.In8(command_) & mask) == want) return true;
    }
    return false;
  }

  sim::Machine& machine_;
  uint16_t command_;
  uint16_t data_;
  uint32_t poll_limit_;
};

}  // namespace sim_test
