/*
 * Models the CMOS bytes and a clock that is never ticked: the time is a base in seconds plus the
 * simulated nanoseconds passed since it was set. Reading a clock register computes Now and encodes
 * one field; writing one takes Now, replaces the field and sets a new base through SetTime. The
 * other registers live in ram_, where status B also chooses how clock fields are encoded and
 * decoded. Bytes and Load carry the contents between boots, with the clock left out of Load.
 */
#include "machine/cmos.h"

#include <algorithm>

namespace sim {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint8_t kStatusAPowerOn = 0x26;  // 32.768 kHz time base, 1024 Hz periodic rate
constexpr uint8_t kStatusDValidRam = 0x80;
constexpr uint8_t kHourPm = 0x80;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from March, so that a leap day falls at the end of the year and shifts no
  // later month.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31
  // for April, 61 for May.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 is the days in 400 years and 719468 the days from 0000-03-01 to 1970-01-01, so that
  // date gives 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(int64_t days, CalendarTime* out) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // Takes the leap days out before dividing by 365. The last term keeps the era's final day in its
  // last year: for day 146096 it is (146096 - 100 + 4 - 1) / 365 = 399, where without it the
  // result would be 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  out->day = static_cast<uint8_t>(day_of_year - (153 * mp + 2) / 5 + 1);
  out->month = static_cast<uint8_t>(month);
  out->year = static_cast<uint16_t>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds down where C++ division rounds toward zero. One second before 1970 is day -1, which
// leaves second 86399 of that day rather than a negative time.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

Cmos::Cmos(const SimClock& clock, const profile::RealTimeClock& rtc, const profile::Bytes& bytes,
           bool upper_bank)
    : clock_(clock), upper_bank_(upper_bank) {
  std::copy_n(bytes.begin(), std::min(bytes.size(), ram_.size()), ram_.begin());
  // Set after the copy, so the profile's bytes for status A and B have no effect; its bytes at the
  // clock registers are hidden by the running clock.
  ram_[kStatusA] = kStatusAPowerOn;
  ram_[kStatusB] = kStatusB24Hour;  // BCD, 24-hour mode
  CalendarTime time;
  time.year = rtc.year;
  time.month = rtc.month;
  time.day = rtc.day;
  time.hours = rtc.hours;
  time.minutes = rtc.minutes;
  time.seconds = rtc.seconds;
  time.day_of_week = rtc.day_of_week;
  SetTime(time);
}

CalendarTime Cmos::Now() const {
  const int64_t elapsed = static_cast<int64_t>((clock_.ns - base_ns_) / kNsPerSecond);
  const int64_t now = base_seconds_ + elapsed;
  const int64_t days = FloorDiv(now, kSecondsPerDay);
  const int64_t second_of_day = now - days * kSecondsPerDay;
  CalendarTime time;
  CivilFromDays(days, &time);
  time.hours = static_cast<uint8_t>(second_of_day / 3600);
  time.minutes = static_cast<uint8_t>(second_of_day / 60 % 60);
  time.seconds = static_cast<uint8_t>(second_of_day % 60);
  const int64_t days_passed = days - FloorDiv(base_seconds_, kSecondsPerDay);
  // The weekday is counted on from the one that was set, not derived from the date, so a guest's
  // own numbering survives. From weekday 7, one day later gives (7 + 6 + 1) % 7 = 0, stored as 1.
  const int64_t weekday = (base_day_of_week_ + 6 + days_passed % 7) % 7;  // 0..6
  time.day_of_week = static_cast<uint8_t>(weekday + 1);
  return time;
}

// Fields are not range-checked; an excess carries into the next unit, so 31 February 2001 reads
// back as 3 March. The current second also starts afresh from this moment.
void Cmos::SetTime(const CalendarTime& time) {
  base_seconds_ = DaysFromCivil(time.year, time.month, time.day) * kSecondsPerDay +
                  time.hours * 3600 + time.minutes * 60 + time.seconds;
  base_ns_ = clock_.ns;
  base_day_of_week_ = time.day_of_week;
}

bool Cmos::IsClockRegister(uint8_t index) {
  switch (index) {
    case kSeconds:
    case kMinutes:
    case kHours:
    case kDayOfWeek:
    case kDay:
    case kMonth:
    case kYear:
    case kCentury:
      return true;
    default:
      return false;
  }
}

uint8_t Cmos::Encode(uint8_t binary) const {
  if (ram_[kStatusB] & kStatusBBinary) return binary;
  // In BCD 59 becomes 5 << 4 | 9 = 0x59; Decode is the reverse.
  return static_cast<uint8_t>((binary / 10) << 4 | binary % 10);
}

uint8_t Cmos::Decode(uint8_t stored) const {
  if (ram_[kStatusB] & kStatusBBinary) return stored;
  return static_cast<uint8_t>((stored >> 4) * 10 + (stored & 0x0F));
}

uint8_t Cmos::EncodeClockRegister(uint8_t index, const CalendarTime& now) const {
  switch (index) {
    case kSeconds:
      return Encode(now.seconds);
    case kMinutes:
      return Encode(now.minutes);
    case kHours:
      if (ram_[kStatusB] & kStatusB24Hour) return Encode(now.hours);
      // In 12-hour mode hours 0 and 12 both show as 12 and the top bit tells them apart: in BCD
      // midnight is 0x12, noon 0x92 and 13:00 is 0x81.
      return static_cast<uint8_t>(Encode(now.hours % 12 == 0 ? 12 : now.hours % 12) |
                                  (now.hours >= 12 ? kHourPm : 0));
    case kDayOfWeek:
      return Encode(now.day_of_week);
    case kDay:
      return Encode(now.day);
    case kMonth:
      return Encode(now.month);
    case kYear:
      return Encode(static_cast<uint8_t>(now.year % 100));
    default:  // kCentury
      return Encode(static_cast<uint8_t>(now.year / 100 % 100));
  }
}

void Cmos::WriteClockRegister(uint8_t index, uint8_t value) {
  CalendarTime time = Now();
  switch (index) {
    case kSeconds:
      time.seconds = Decode(value);
      break;
    case kMinutes:
      time.minutes = Decode(value);
      break;
    case kHours:
      if (ram_[kStatusB] & kStatusB24Hour) {
        time.hours = Decode(value);
      } else {
        // The PM bit is removed before decoding, as it would otherwise count as a BCD digit. The
        // remainder turns 12 into 0, so 0x12 gives hour 0 and 0x92 gives 0 + 12 = 12.
        time.hours = static_cast<uint8_t>(Decode(value & 0x7F) % 12 + (value & kHourPm ? 12 : 0));
      }
      break;
    case kDayOfWeek:
      time.day_of_week = Decode(value);
      break;
    case kDay:
      time.day = Decode(value);
      break;
    case kMonth:
      time.month = Decode(value);
      break;
    case kYear:
      // Year and century are set separately and each keeps the other's digits: writing year 24 in
      // 1999 gives 1924, and century 20 after it gives 2024.
      time.year = static_cast<uint16_t>(time.year / 100 * 100 + Decode(value));
      break;
    default:  // kCentury
      time.year = static_cast<uint16_t>(Decode(value) * 100 + time.year % 100);
      break;
  }
  SetTime(time);
}

uint8_t Cmos::Read(uint8_t index) const {
  if (index >= 0x80 && !upper_bank_) return kUndecoded;
  if (IsClockRegister(index)) return EncodeClockRegister(index, Now());
  if (index == kStatusA) return ram_[kStatusA] & 0x7F;  // update-in-progress never shows
  if (index == kStatusC) return 0;                      // no interrupt flags
  if (index == kStatusD) return kStatusDValidRam;
  return ram_[index];
}

void Cmos::Write(uint8_t index, uint8_t value) {
  if (index >= 0x80 && !upper_bank_) return;
  if (IsClockRegister(index)) {
    WriteClockRegister(index, value);
  } else if (index != kStatusC && index != kStatusD) {  // C and D are read-only
    // A write to status B changes how the clock registers read from then on but not the time,
    // which is held in binary seconds.
    ram_[index] = value;
  }
}

std::vector<uint8_t> Cmos::Bytes() const {
  std::vector<uint8_t> bytes(ram_.size());
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = Read(static_cast<uint8_t>(i));
  return bytes;
}

void Cmos::Load(const std::vector<uint8_t>& bytes) {
  const size_t count = std::min(bytes.size(), ram_.size());
  for (size_t i = 0; i < count; ++i) {
    const auto index = static_cast<uint8_t>(i);
    // Goes to ram_ directly, as Write would set the clock from the saved registers. Status B is
    // restored, so the clock shows in the saved encoding. A shorter input leaves the remaining
    // bytes as they are.
    if (!IsClockRegister(index) && index != kStatusC && index != kStatusD) ram_[i] = bytes[i];
  }
}

}  // namespace sim
