// The embedded controller mailbox: commands, and reads and writes of EC RAM bytes, through the
// EC's command/status and data ports.
#pragma once

#include "platform/efi_base.h"

enum EC_PHASE_KIND : UINT8 {
  EcPhaseCommand = 1,
  EcPhaseDataWrite = 2,
  EcPhaseDataRead = 3,
};

struct EC_PHASE {
  EC_PHASE_KIND Kind;
  UINT8* Byte;
};

EFI_STATUS EcWaitOutputFull(UINT16 CommandPort);
EFI_STATUS EcWaitInputEmpty(UINT16 CommandPort);
EFI_STATUS EcSendCommand(UINT16 CommandPort, UINT8 Command);
EFI_STATUS EcWriteData(UINT16 CommandPort, UINT16 DataPort, UINT8 Value);
EFI_STATUS EcReadData(UINT16 CommandPort, UINT16 DataPort, UINT8* Value);
EFI_STATUS EcTransaction(UINT16 CommandPort, UINT16 DataPort, const EC_PHASE Phases[4]);
EFI_STATUS EcIssueCommand(UINT8 Command);
EFI_STATUS EcWriteByte(UINT8 Offset, UINT8 Value);
EFI_STATUS EcReadByteEx(UINT8 Offset, UINT8* Value);
UINT8 EcReadByte(UINT8 Offset);
// Read-modify-write of one EC RAM byte: (byte AND NOT ClearMask) OR SetMask. When the read fails
// nothing is written (a byte built from a failed read would clear bits it was not meant to
// touch), and the read's status is returned.
EFI_STATUS EcModifyByte(UINT8 Offset, UINT8 ClearMask, UINT8 SetMask);
