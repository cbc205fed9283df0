/*
 * Builds a wide "MM.mm" text from four EC RAM bytes, then parses it back into numbers, the major
 * part as decimal and the minor part as hexadecimal. Each getter reads the EC anew.
 */
#include "smbios/ec_version.h"

#include "hw/ec.h"
#include "lib/memory.h"

namespace {

constexpr UINT8 EC_VERSION_OFFSETS[] = {0xFA, 0xFB, 0xFC, 0xFD};
// Characters 0, 1, 3 and 4 of the template are replaced, in that order.
constexpr UINT8 EC_VERSION_POSITIONS[] = {0, 1, 3, 4};
constexpr UINTN EC_VERSION_CHARACTERS = 10;

}  // namespace

VOID ReadEcVersionText(CHAR16* Destination) {
  UINT8 Text[20];
  SetMemory(Text, 0, sizeof(Text));
  // Only the dot at index 2 survives from the template; the digits are overwritten below.
  CopyMemory(Text, "12.34", 5);
  for (UINTN Index = 0; Index < sizeof(EC_VERSION_OFFSETS); Index++) {
    Text[EC_VERSION_POSITIONS[Index]] = EcReadByte(EC_VERSION_OFFSETS[Index]);
  }
  UINTN Index = 0;
  // A zero EC byte ends the text early; otherwise the zero fill ends it after five characters, so
  // six are written at most.
  for (; Text[Index] != 0; Index++) {
    Destination[Index] = Text[Index];
  }
  Destination[Index] = 0;
}

UINT32 ParseWideNumber(const CHAR16* Text, UINT8 Base) {
  if (Base != 10 && Base != 16) {
    return 0;
  }
  UINT32 Value = 0;
  for (; *Text != 0; Text++) {
    UINT32 Digit;
    if (*Text >= '0' && *Text <= '9') {
      Digit = *Text - '0';
    } else if (Base == 16 && *Text >= 'a' && *Text <= 'f') {
      Digit = *Text - 'a' + 10;
    } else if (Base == 16 && *Text >= 'A' && *Text <= 'F') {
      Digit = *Text - 'A' + 10;
    } else {
      break;
    }
    Value = Value * Base + Digit;
  }
  return Value;
}

UINT8 GetEcVersionMajor(VOID) {
  CHAR16 Text[EC_VERSION_CHARACTERS];
  SetMemory(Text, 0, sizeof(Text));
  ReadEcVersionText(Text);
  // Parsing stops at the dot: "12.3A" gives 12 here and 0x3A as the minor number.
  return static_cast<UINT8>(ParseWideNumber(Text, 10));
}

UINT8 GetEcVersionMinor(VOID) {
  CHAR16 Text[EC_VERSION_CHARACTERS];
  SetMemory(Text, 0, sizeof(Text));
  ReadEcVersionText(Text);
  // A shorter text leaves zeros from character 3 on, which give 0.
  return static_cast<UINT8>(ParseWideNumber(Text + 3, 16));
}
