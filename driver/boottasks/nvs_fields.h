// Writes of PlatformNvsArea fields, by offset; nothing is written when the area could not be
// allocated.
#pragma once

#include "acpi/platform_nvs_area.h"

inline VOID NvsWrite8(UINT32 Offset, UINT8 Value) {
  UINT8* Area = GetPlatformNvsArea();
  if (Area != nullptr) {
    Area[Offset] = Value;
  }
}

inline VOID NvsWrite16(UINT32 Offset, UINT16 Value) {
  NvsWrite8(Offset, (UINT8)Value);
  NvsWrite8(Offset + 1, (UINT8)(Value >> 8));
}

inline VOID NvsWrite32(UINT32 Offset, UINT32 Value) {
  NvsWrite16(Offset, (UINT16)Value);
  NvsWrite16(Offset + 2, (UINT16)(Value >> 16));
}
