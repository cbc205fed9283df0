// The identity values that have rules of their own: the family string per board, the board
// identifier, the battery's capacity and texts.
#include "hw/board_straps.h"
#include "lib/memory.h"
#include "smbios/smbios_population.h"

namespace {

constexpr CHAR8 OEM_ID_STRING_VEL[33] = "7E51_8142QD G=N L=CON B=QV S=VEL";
constexpr CHAR8 HEX_DIGITS[] = "0123456789ABCDEF";
constexpr UINTN BATTERY_TEXT_MAXIMUM = 39;

}  // namespace

VOID SelectOemIdString(CHAR8* Buffer) {
  if (IsBoardStrapBit3Set()) {
    CopyMemory(Buffer, OEM_ID_STRING_VEL, sizeof(OEM_ID_STRING_VEL));
  }
}

VOID FormatBoardIdText(CHAR8* Destination) {
  UINT16 Device = static_cast<UINT16>(GetBoardSubsystemId() >> 16);
  for (UINTN Index = 0; Index < 4; Index++) {
    Destination[Index] = HEX_DIGITS[(Device >> (12 - 4 * Index)) & 0xF];
  }
  Destination[4] = 0;
}

// The product is formed without sign, so a battery whose capacity times voltage reaches 2^31
// gives the same low 16 bits as every smaller one would, instead of an overflow.
UINT16 BatteryDesignCapacity(UINT16 CapacityMah, UINT16 VoltageMv) {
  UINT32 Product = static_cast<UINT32>(CapacityMah) * VoltageMv;
  return static_cast<UINT16>(Product / 1000 / 10);
}

VOID NarrowBatteryText(const VOID* Text, CHAR8* Destination) {
  const UINT8* Bytes = static_cast<const UINT8*>(Text);
  UINTN Index = 0;
  for (; Index < BATTERY_TEXT_MAXIMUM && (Bytes[2 * Index] | Bytes[2 * Index + 1]) != 0; Index++) {
    Destination[Index] = static_cast<CHAR8>(Bytes[2 * Index]);
  }
  Destination[Index] = 0;
}
