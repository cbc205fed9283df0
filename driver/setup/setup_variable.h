// The setup engine's "Setup" variable: its size, the offsets this driver uses, and a read that
// says whether the bytes a step needs were really read.
#pragma once

#include "platform/efi_base.h"

constexpr UINTN SETUP_VARIABLE_SIZE = 415;
constexpr UINT32 SETUP_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

constexpr UINTN SETUP_EC_OPTION_OFFSET = 88;      // 1: clear EC 0x44 bit 2
constexpr UINTN SETUP_MARKER_OFFSET = 92;         // non-zero: install the setup marker protocol
constexpr UINTN SETUP_NETWORK_STACK_OFFSET = 93;  // bits 0 and 1 go to "NetworkStackVar"
constexpr UINTN SETUP_REQUEST_OFFSET = 95;
constexpr UINTN SETUP_FIRST_LIST_OFFSET = 97;    // five 16-bit entries
constexpr UINTN SETUP_SECOND_LIST_OFFSET = 137;  // five 16-bit entries
constexpr UINTN SETUP_LIST_ENTRIES = 5;

extern const CHAR16 kSetupVariableName[];

// Reads "Setup" into a zero-filled buffer of SETUP_VARIABLE_SIZE bytes and stores the size read.
// The result is the read's status, or EFI_NOT_FOUND when the variable is shorter than Needed
// bytes, so that a success always means bytes 0 to Needed - 1 came from the variable.
EFI_STATUS ReadSetupVariable(UINT8* Buffer, UINTN* Size, UINTN Needed);
