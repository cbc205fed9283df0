// The CMOS request: while the EC flags it active, a new request is applied to "Setup" and its
// state moved to the applied form; once the flag drops, an applied request is withdrawn and the
// state goes idle.
#include "hw/cmos.h"
#include "hw/ec.h"
#include "platform/efi_guids.h"
#include "platform/firmware.h"
#include "setup/cmos_request.h"
#include "setup/setup_hooks.h"
#include "setup/setup_variable.h"

namespace {

constexpr UINT16 kAppliedOrder[SETUP_LIST_ENTRIES] = {4, 0, 1, 2, 3};
constexpr UINT16 kWithdrawnOrder[SETUP_LIST_ENTRIES] = {0, 1, 2, 3, 4};
constexpr UINTN kRequestBytesEnd = SETUP_SECOND_LIST_OFFSET + 2 * SETUP_LIST_ENTRIES;

struct STATE_TRANSITION {
  UINT8 State;
  UINT8 Next;
};

// With the EC flag set: states that apply the request, and the state each leaves behind.
constexpr STATE_TRANSITION kActiveTransitions[] = {
    {REQUEST_STATE_NEW, REQUEST_STATE_APPLIED},
    {REQUEST_STATE_APPLIED, REQUEST_STATE_APPLIED},
    {REQUEST_STATE_NEW_SECOND_FORM, REQUEST_STATE_APPLIED_SECOND_FORM},
    {REQUEST_STATE_APPLIED_SECOND_FORM, REQUEST_STATE_APPLIED_SECOND_FORM},
};

// The lists are 16-bit little-endian values at odd offsets, written byte by byte.
VOID WriteList(UINT8* Setup, UINTN Offset, const UINT16* Order) {
  for (UINTN Index = 0; Index < SETUP_LIST_ENTRIES; ++Index) {
    Setup[Offset + 2 * Index] = (UINT8)(Order[Index] & 0xFF);
    Setup[Offset + 2 * Index + 1] = (UINT8)(Order[Index] >> 8);
  }
}

VOID WriteRequestForm(UINT8* Setup, const UINT16* Order, UINT8 Marker) {
  WriteList(Setup, SETUP_FIRST_LIST_OFFSET, Order);
  WriteList(Setup, SETUP_SECOND_LIST_OFFSET, Order);
  Setup[SETUP_MARKER_OFFSET] = Marker;
}

// A request whose "Setup" could not be read has not been applied: its state stays as it is, so
// the next boot tries again.
VOID ProcessActiveRequest(UINT8 Kind) {
  UINT8 State = CmosReadUpper(CMOS_REQUEST_STATE);
  for (const STATE_TRANSITION& Transition : kActiveTransitions) {
    if (Transition.State != State) {
      continue;
    }
    if (EFI_ERROR(ApplySetupRequest(Kind))) {
      return;
    }
    if (Transition.Next != State) {
      CmosWriteUpper(CMOS_REQUEST_STATE, Transition.Next);
    }
    return;
  }
}

VOID ProcessDroppedRequest() {
  UINT8 State = CmosReadUpper(CMOS_REQUEST_STATE);
  if (State == REQUEST_STATE_APPLIED || State == REQUEST_STATE_APPLIED_SECOND_FORM) {
    ApplySetupRequest(0);
  }
  CmosWriteUpper(CMOS_REQUEST_KIND, 0x00);
  CmosWriteUpper(CMOS_REQUEST_STATE, REQUEST_STATE_IDLE);
}

}  // namespace

UINT8 IsEcRequestFlagSet(VOID) {
  return EcReadByte(EC_REQUEST_FLAG) & 0x01;
}

EFI_STATUS ApplySetupRequest(UINT8 Kind) {
  UINT8 Setup[SETUP_VARIABLE_SIZE];
  UINTN Size;
  EFI_STATUS Status = ReadSetupVariable(Setup, &Size, kRequestBytesEnd);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if ((Kind & 0x01) != 0) {
    WriteRequestForm(Setup, kAppliedOrder, 1);
    Setup[SETUP_REQUEST_OFFSET] = 1;
  } else {
    if (CmosReadUpper(CMOS_REQUEST_STATE) == REQUEST_STATE_APPLIED) {
      WriteRequestForm(Setup, kWithdrawnOrder, 0);
    }
    Setup[SETUP_REQUEST_OFFSET] = 0;
  }
  gRT->SetVariable(kSetupVariableName, &gSetupVariableGuid, SETUP_VARIABLE_ATTRIBUTES, Size, Setup);
  return EFI_SUCCESS;
}

VOID ProcessCmosRequestFlags(VOID) {
  UINT8 Kind = CmosReadUpper(CMOS_REQUEST_KIND);
  if (IsEcRequestFlagSet() == 1) {
    ProcessActiveRequest(Kind);
  } else {
    ProcessDroppedRequest();
  }
}

EFI_STATUS HandleCmosRequestFlags(VOID*, VOID*) {
  ProcessCmosRequestFlags();
  return EFI_SUCCESS;
}
