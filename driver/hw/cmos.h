// CMOS RAM behind its two index/data port pairs.
#pragma once

#include "platform/efi_base.h"

UINT8 CmosRead(UINT8 Index);
VOID CmosWrite(UINT8 Index, UINT8 Value);
UINT8 CmosReadUpper(UINT8 Index);
VOID CmosWriteUpper(UINT8 Index, UINT8 Value);
UINT8 CmosReadField(UINT8 Index, UINT8 Mask, UINT8 Shift);
