// Hands the real-time clock's time to the EC in two transfers: hours and minutes, then day of
// week and seconds, each pair through EC bytes 0xD4/0xD5 and a command in 0xDA.
#include "hw/rtc_sync.h"

#include "hw/bcd.h"
#include "hw/cmos.h"
#include "hw/ec.h"
#include "hw/pm_timer.h"

namespace {

constexpr UINT8 kRtcSeconds = 0x00;
constexpr UINT8 kRtcMinutes = 0x02;
constexpr UINT8 kRtcHours = 0x04;
constexpr UINT8 kRtcDayOfWeek = 0x06;

constexpr UINT8 kEcTimeLow = 0xD4;
constexpr UINT8 kEcTimeHigh = 0xD5;
constexpr UINT8 kEcTimeCommand = 0xDA;
constexpr UINT8 kEcTakeHoursMinutes = 0x1C;
constexpr UINT8 kEcTakeDaySeconds = 0x1D;

constexpr UINT64 kSettleMicroseconds = 1000;

struct RTC_TRANSFER {
  UINT8 HighRegister;  // goes to EC byte 0xD5
  UINT8 LowRegister;   // goes to EC byte 0xD4
  UINT8 Command;
};

constexpr RTC_TRANSFER kTransfers[] = {
    {kRtcMinutes, kRtcHours, kEcTakeHoursMinutes},
    {kRtcDayOfWeek, kRtcSeconds, kEcTakeDaySeconds},
};

VOID SendTransfer(const RTC_TRANSFER& Transfer) {
  EcWriteByte(kEcTimeHigh, BcdToBinary(CmosRead(Transfer.HighRegister)));
  EcWriteByte(kEcTimeLow, BcdToBinary(CmosRead(Transfer.LowRegister)));
  EcWriteByte(kEcTimeCommand, Transfer.Command);
}

}  // namespace

// The clock's data mode and update-in-progress flag are not consulted; the registers are taken
// as BCD. The EC's answers to the writes are not looked at.
EFI_STATUS SyncRtcTimeToEc(VOID) {
  for (const RTC_TRANSFER& Transfer : kTransfers) {
    PmTimerDelay(kSettleMicroseconds);
    SendTransfer(Transfer);
  }
  PmTimerDelay(kSettleMicroseconds);
  return EFI_SUCCESS;
}
