// Single accesses of x86 I/O ports.
#pragma once

#include "platform/efi_base.h"

UINT8 IoRead8(UINT16 Port);
UINT8 IoWrite8(UINT16 Port, UINT8 Value);
UINT32 IoRead32(UINT16 Port);
VOID IoWrite32(UINT16 Port, UINT32 Value);
