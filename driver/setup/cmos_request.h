// The CMOS request left in the upper bank with the EC's request flag, and the setup option that
// is passed on to the EC.
#pragma once

#include "platform/efi_base.h"

constexpr UINT8 CMOS_REQUEST_STATE = 0xD5;
constexpr UINT8 CMOS_REQUEST_KIND = 0xD6;

constexpr UINT8 REQUEST_STATE_NEW = 0x55;
constexpr UINT8 REQUEST_STATE_APPLIED = 0xAA;
constexpr UINT8 REQUEST_STATE_NEW_SECOND_FORM = 0xB0;
constexpr UINT8 REQUEST_STATE_APPLIED_SECOND_FORM = 0xB1;
constexpr UINT8 REQUEST_STATE_IDLE = 0x5A;

constexpr UINT8 EC_REQUEST_FLAG = 0xF9;   // bit 0: the request is active
constexpr UINT8 EC_SETUP_CONTROL = 0x44;  // bit 2 from "Setup" byte 88, inverted
constexpr UINT8 EC_SETUP_CONTROL_BIT = 0x04;

VOID ProcessCmosRequestFlags(VOID);
UINT8 IsEcRequestFlagSet(VOID);

// Applies (kind bit 0 set) or withdraws the request in "Setup". "Setup" is written back only
// when it was read whole; otherwise it is left as stored and the read's failure is returned.
// The result of the write itself is not looked at.
EFI_STATUS ApplySetupRequest(UINT8 Kind);

VOID UpdateEcControlBit(UINT8 Flag);
