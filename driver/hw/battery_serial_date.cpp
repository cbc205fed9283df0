// "SSSSS MM/DD/YYYY": the battery's serial number and its packed SBS manufacture date as text.
#include "hw/battery.h"

namespace {

constexpr UINT32 kYearBase = 1980;

// The lowest Digits decimal digits of Value, with leading zeros.
VOID WriteDecimal(UINT8* Out, UINT32 Value, UINT32 Digits) {
  for (UINT32 Position = Digits; Position > 0; --Position) {
    Out[Position - 1] = static_cast<UINT8>('0' + Value % 10);
    Value /= 10;
  }
}

}  // namespace

// Month and day are printed as they come, without validation; no terminator is written.
VOID FormatBatterySerialDate(UINT16 Serial, UINT16 Date, UINT8* Buffer) {
  WriteDecimal(&Buffer[0], Serial, 5);
  Buffer[5] = ' ';
  WriteDecimal(&Buffer[6], (Date >> 5) & 0x0F, 2);
  Buffer[8] = '/';
  WriteDecimal(&Buffer[9], Date & 0x1F, 2);
  Buffer[11] = '/';
  WriteDecimal(&Buffer[12], (Date >> 9) + kYearBase, 4);
}
