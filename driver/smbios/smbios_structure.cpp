#include "smbios/smbios_structure.h"

#include "smbios/smbios_editor.h"

UINT16 MeasureSmbiosStructure(const UINT8* Bytes, UINTN Size) {
  if (Bytes == nullptr || Size < 4) {
    return 0;
  }
  UINTN Formatted = Bytes[1];
  if (Formatted < 4 || Formatted + 2 > Size) {
    return 0;
  }
  // The string set is either the double zero alone or non-empty strings closed by one more zero;
  // an empty first string followed by anything else is not a string set.
  if (Bytes[Formatted] == 0) {
    return Bytes[Formatted + 1] == 0 ? static_cast<UINT16>(Formatted + 2) : 0;
  }
  for (UINTN Index = Formatted; Index + 1 < Size; Index++) {
    if (Bytes[Index] == 0 && Bytes[Index + 1] == 0) {
      UINTN Measured = Index + 2;
      return Measured <= 0xFFFF ? static_cast<UINT16>(Measured) : 0;
    }
  }
  return 0;
}

BOOLEAN LocateSmbiosString(const UINT8* Bytes, UINT16 Size, UINTN Start, UINT8 Number,
                           UINTN* Position, UINTN* Length) {
  UINTN Formatted = Bytes[1];
  // The closing zero of the set; every string lies before it.
  UINTN Last = static_cast<UINTN>(Size) - 1;
  if (Number == 0 || Start < Formatted || Start >= Last) {
    return false;
  }
  UINTN At = Start;
  for (UINT8 Passed = 1; Passed < Number; Passed++) {
    while (At < Last && Bytes[At] != 0) {
      At++;
    }
    At++;
    if (At >= Last) {
      return false;
    }
  }
  if (Bytes[At] == 0) {
    return false;
  }
  UINTN Count = 0;
  while (At + Count < Last && Bytes[At + Count] != 0) {
    Count++;
  }
  *Position = At;
  *Length = Count;
  return true;
}
