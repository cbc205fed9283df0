// Whole EC transactions: up to four phases, retried from the first phase when a handshake fails,
// and the EC RAM read and write commands built on them.
#include "hw/cmos.h"
#include "hw/ec.h"

namespace {

constexpr UINT32 kMaxAttempts = 5;
constexpr UINT8 kEcReadCommand = 0x80;
constexpr UINT8 kEcWriteCommand = 0x81;

// Upper-bank CMOS byte 0xE9, bits 1 and 2, tells which of the two port pairs the EC answers on.
constexpr UINT8 kPortSelectCmosIndex = 0xE9;
constexpr UINT8 kPortSelectMask = 0x06;
constexpr UINT8 kPortSelectPrimary = 0x02;

struct EC_PORT_PAIR {
  UINT16 CommandPort;
  UINT16 DataPort;
};

constexpr EC_PORT_PAIR kPrimaryPorts = {0x66, 0x62};
constexpr EC_PORT_PAIR kSecondaryPorts = {0x6C, 0x68};

EC_PORT_PAIR EcSelectPorts(VOID) {
  UINT8 Select = CmosReadField(kPortSelectCmosIndex, 0xFF, 0);
  return (Select & kPortSelectMask) == kPortSelectPrimary ? kPrimaryPorts : kSecondaryPorts;
}

// Runs one phase; returns true when the phase was skipped (no byte or an unknown kind).
BOOLEAN EcRunPhase(UINT16 CommandPort, UINT16 DataPort, const EC_PHASE& Phase, EFI_STATUS* Status) {
  if (Phase.Byte == nullptr) {
    return true;
  }
  switch (Phase.Kind) {
    case EcPhaseCommand:
      *Status = EcSendCommand(CommandPort, *Phase.Byte);
      return false;
    case EcPhaseDataWrite:
      *Status = EcWriteData(CommandPort, DataPort, *Phase.Byte);
      return false;
    case EcPhaseDataRead:
      *Status = EcReadData(CommandPort, DataPort, Phase.Byte);
      return false;
  }
  return true;
}

EFI_STATUS EcRunOnPorts(const EC_PHASE Phases[4]) {
  EC_PORT_PAIR Ports = EcSelectPorts();
  return EcTransaction(Ports.CommandPort, Ports.DataPort, Phases);
}

}  // namespace

// EFI_ABORTED stays the result only when every phase is skipped.
EFI_STATUS EcTransaction(UINT16 CommandPort, UINT16 DataPort, const EC_PHASE Phases[4]) {
  EFI_STATUS Result = EFI_ABORTED;
  for (UINT32 Attempt = 0; Attempt < kMaxAttempts; ++Attempt) {
    BOOLEAN Failed = false;
    for (UINT32 Index = 0; Index < 4 && !Failed; ++Index) {
      EFI_STATUS Status = EFI_SUCCESS;
      if (EcRunPhase(CommandPort, DataPort, Phases[Index], &Status)) {
        continue;
      }
      Result = Status;
      Failed = EFI_ERROR(Status);
    }
    if (!Failed) {
      break;
    }
  }
  return Result;
}

EFI_STATUS EcIssueCommand(UINT8 Command) {
  const EC_PHASE Phases[4] = {{EcPhaseCommand, &Command}, {}, {}, {}};
  return EcRunOnPorts(Phases);
}

EFI_STATUS EcWriteByte(UINT8 Offset, UINT8 Value) {
  UINT8 Command = kEcWriteCommand;
  const EC_PHASE Phases[4] = {
      {EcPhaseCommand, &Command}, {EcPhaseDataWrite, &Offset}, {EcPhaseDataWrite, &Value}, {}};
  return EcRunOnPorts(Phases);
}

// The caller's byte changes only when the read phase succeeds.
EFI_STATUS EcReadByteEx(UINT8 Offset, UINT8* Value) {
  UINT8 Command = kEcReadCommand;
  const EC_PHASE Phases[4] = {
      {EcPhaseCommand, &Command}, {EcPhaseDataWrite, &Offset}, {EcPhaseDataRead, Value}, {}};
  return EcRunOnPorts(Phases);
}

UINT8 EcReadByte(UINT8 Offset) {
  UINT8 Value = 0;
  EcReadByteEx(Offset, &Value);
  return Value;
}

EFI_STATUS EcModifyByte(UINT8 Offset, UINT8 ClearMask, UINT8 SetMask) {
  UINT8 Value = 0;
  EFI_STATUS Status = EcReadByteEx(Offset, &Value);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  return EcWriteByte(Offset, static_cast<UINT8>((Value & ~ClearMask) | SetMask));
}
