// The eight board-strap pins that tell the board variants apart.
#pragma once

#include "platform/efi_base.h"

UINT8 ReadBoardStraps(VOID);
BOOLEAN IsBoardStrapBit0Clear(VOID);
BOOLEAN IsBoardStrapBit3Set(VOID);
BOOLEAN IsBoardStrapBit4Set(VOID);
BOOLEAN IsBoardStrapBit1EqualBit2(VOID);
BOOLEAN IsBoardStrapBit1NotBit2(VOID);
BOOLEAN IsBoardStrapBit2NotBit1(VOID);
UINT32 GetBoardSubsystemId(VOID);
