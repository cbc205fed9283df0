// One smart-battery register read relayed by the EC: the request goes to EC byte 0xAB, the EC
// clears it when the answer is in its data window at 0x04..0x23, with a block's length at 0x24.
#include "hw/battery.h"
#include "hw/ec.h"
#include "hw/pm_timer.h"

namespace {

constexpr UINT8 kRequestRegister = 0xAB;
constexpr UINT8 kDataWindow = 0x04;
constexpr UINT8 kBlockCountRegister = 0x24;
constexpr UINT8 kDataWindowSize = 32;
constexpr UINT8 kSecondBatteryRequest = 0x80;
constexpr UINT32 kAnswerPolls = 3;
constexpr UINT64 kAnswerPollMicroseconds = 2000;
constexpr UINT8 kStillPending = 0xFF;

// Up to three polls of the request register; when the EC never clears it the window is read
// anyway. A failed read of the register counts as still pending.
VOID WaitForAnswer(VOID) {
  for (UINT32 Poll = 0; Poll < kAnswerPolls; ++Poll) {
    PmTimerDelay(kAnswerPollMicroseconds);
    UINT8 Pending = kStillPending;
    EcReadByteEx(kRequestRegister, &Pending);
    if (Pending == 0) {
      return;
    }
  }
}

// Window bytes that the EC fails to deliver leave the caller's bytes as they were.
VOID ReadWindow(UINT8* Buffer, UINT8 Count) {
  for (UINT8 Index = 0; Index < Count; ++Index) {
    EcReadByteEx(static_cast<UINT8>(kDataWindow + Index), &Buffer[Index]);
  }
}

// The block length comes from the EC; the window holds no more than 32 bytes, so a larger count
// is cut to 32 and the callers' 32-byte buffers are never overrun.
UINT8 ReadBlockCount(VOID) {
  UINT8 Count = 0;
  EcReadByteEx(kBlockCountRegister, &Count);
  return Count > kDataWindowSize ? kDataWindowSize : Count;
}

}  // namespace

UINT8 SmartBatteryRead(UINT8 Index, UINT8 Register, UINT8 Access, UINT8* Buffer) {
  UINT8 Request = Index == 0 ? Register : static_cast<UINT8>(Register + kSecondBatteryRequest);
  EcWriteByte(kRequestRegister, Request);
  WaitForAnswer();
  UINT8 Count = 0;
  switch (Access) {
    case SbsAccessByte:
      Count = 1;
      break;
    case SbsAccessWord:
      Count = 2;
      break;
    case SbsAccessBlock:
      Count = ReadBlockCount();
      break;
    default:
      return 0;
  }
  ReadWindow(Buffer, Count);
  return Count;
}
