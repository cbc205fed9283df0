// Replacing one service of the boot-services table with the adapter's own.
#pragma once

#include "platform/firmware.h"

// Puts `Replacement` into the slot and keeps the firmware's function in `Original`, at
// TPL_HIGH_LEVEL so that no callback sees the table half changed, and makes the table's
// checksum, which covers its slots, right again.
template <typename SERVICE>
VOID ReplaceBootService(SERVICE* Slot, SERVICE Replacement, SERVICE* Original) {
  EFI_TPL OldTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  *Original = *Slot;
  *Slot = Replacement;
  UINT32 Crc = 0;
  gBS->Hdr.CRC32 = 0;
  gBS->CalculateCrc32(gBS, gBS->Hdr.HeaderSize, &Crc);
  gBS->Hdr.CRC32 = Crc;
  gBS->RestoreTPL(OldTpl);
}
