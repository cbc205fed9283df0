// The EC mailbox, the delay and the clock transfer against a device that answers at random: the
// input's first byte says how many of the following bytes are operations (EC RAM reads and
// writes, commands, raw transactions, clock transfers, delays), the rest is the device's script.
// Every operation must end, and a failed read must leave the caller's byte as it was.
#include <cstddef>
#include <cstdint>

#include "hw/ec.h"
#include "hw/pm_timer.h"
#include "hw/rtc_sync.h"
#include "support/input_cursor.h"
#include "support/scripted_ports.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

void RunOperation(fuzzing::InputCursor& ops) {
  switch (ops.Byte() % 7) {
    case 0:
      (void)EcReadByte(ops.Byte());
      break;
    case 1: {
      UINT8 value = kUntouched;
      if (EFI_ERROR(EcReadByteEx(ops.Byte(), &value)) && value != kUntouched) __builtin_trap();
      break;
    }
    case 2: {
      UINT8 offset = ops.Byte();
      EcWriteByte(offset, ops.Byte());
      break;
    }
    case 3:
      EcIssueCommand(ops.Byte());
      break;
    case 4: {
      UINT8 bytes[4];
      EC_PHASE phases[4];
      for (int i = 0; i < 4; ++i) {
        bytes[i] = ops.Byte();
        phases[i].Kind = static_cast<EC_PHASE_KIND>(ops.Byte() % 5);
        phases[i].Byte = (ops.Byte() & 1) ? &bytes[i] : nullptr;
      }
      EcTransaction(ops.Byte() & 1 ? 0x66 : 0x6C, ops.Byte() & 1 ? 0x62 : 0x68, phases);
      break;
    }
    case 5:
      SyncRtcTimeToEc();
      break;
    case 6:
      PmTimerDelay(ops.Byte() * 8u);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t op_bytes = data[0] < size - 1 ? data[0] : size - 1;
  fuzzing::SetPortScript(data + 1 + op_bytes, size - 1 - op_bytes);
  fuzzing::InputCursor ops(data + 1, op_bytes);
  while (!ops.empty()) RunOperation(ops);
  return 0;
}
