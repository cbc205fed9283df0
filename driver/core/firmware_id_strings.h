// The firmware's identification strings, fixed at build time. The legacy identification area
// shows them and the hardware signature digests them.
#pragma once

#include "platform/efi_base.h"

extern "C" {
extern const CHAR8 FirmwareFamilyString[10];   // "K47 R8M52"
extern const CHAR8 FirmwarePlatformString[9];  // "Wisp 1.3"
extern const CHAR8 FirmwareVersionString[5];   // "F.46"
}

// The firmware release of FirmwareVersionString as two numbers: "F.46" is major release 0x0F,
// minor release 0x46.
constexpr UINT8 FIRMWARE_MAJOR_RELEASE = 0x0F;
constexpr UINT8 FIRMWARE_MINOR_RELEASE = 0x46;
