// CMOS RAM with its real-time clock. 256 bytes: ports 0x70/0x71 reach the lower 128 (the index
// port keeps bit 7 as the NMI mask), ports 0x72/0x73 reach all 256 with the full index byte.
// The clock registers read the running time of day, encoded as status register B asks (BCD and
// 24-hour mode at power-on); writes to them set the clock. A chipset that does not decode the
// upper bank leaves ports 0x72/0x73 unclaimed: the upper 128 bytes read 0xFF and writes to them
// are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "profile/profile.h"
#include "machine/sim_clock.h"

namespace sim {

struct CalendarTime {
  uint16_t year = 2000;
  uint8_t month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;
  uint8_t day_of_week = 1;  // 1..7
};

class Cmos {
 public:
  static constexpr uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kDayOfWeek = 0x06,
                           kDay = 0x07, kMonth = 0x08, kYear = 0x09, kStatusA = 0x0A,
                           kStatusB = 0x0B, kStatusC = 0x0C, kStatusD = 0x0D, kCentury = 0x32;
  static constexpr uint8_t kStatusB24Hour = 0x02, kStatusBBinary = 0x04;

  Cmos(const SimClock& clock, const profile::RealTimeClock& rtc, const profile::Bytes& bytes,
       bool upper_bank = true);

  // Ports 0x70 and 0x72 (index) and 0x71 and 0x73 (data).
  void WriteLowerIndex(uint8_t value) { lower_index_ = value; }
  uint8_t lower_index() const { return lower_index_; }
  void WriteUpperIndex(uint8_t value) { upper_index_ = value; }
  uint8_t upper_index() const { return upper_bank_ ? upper_index_ : kUndecoded; }
  uint8_t ReadLowerData() const { return Read(lower_index_ & 0x7F); }
  void WriteLowerData(uint8_t value) { Write(lower_index_ & 0x7F, value); }
  uint8_t ReadUpperData() const { return upper_bank_ ? Read(upper_index_) : kUndecoded; }
  void WriteUpperData(uint8_t value) {
    if (upper_bank_) Write(upper_index_, value);
  }

  static constexpr uint8_t kUndecoded = 0xFF;
  bool upper_bank() const { return upper_bank_; }

  // A register as the data ports reach it (tests and the host firmware use these directly).
  uint8_t Read(uint8_t index) const;
  void Write(uint8_t index, uint8_t value);

  // All 256 bytes as they read now, and the state kept between boots.
  std::vector<uint8_t> Bytes() const;
  void Load(const std::vector<uint8_t>& bytes);

  CalendarTime Now() const;
  void SetTime(const CalendarTime& time);

 private:
  static bool IsClockRegister(uint8_t index);
  uint8_t EncodeClockRegister(uint8_t index, const CalendarTime& now) const;
  void WriteClockRegister(uint8_t index, uint8_t value);
  uint8_t Encode(uint8_t binary) const;
  uint8_t Decode(uint8_t stored) const;

  const SimClock& clock_;
  bool upper_bank_ = true;
  std::array<uint8_t, 256> ram_{};
  uint8_t lower_index_ = 0;
  uint8_t upper_index_ = 0;
  // The clock: seconds since 1970-01-01 at simulated time base_ns_, and that day's weekday.
  int64_t base_seconds_ = 0;
  uint64_t base_ns_ = 0;
  uint8_t base_day_of_week_ = 1;
};

}  // namespace sim
