/*
 * Defines the identification strings; each array length counts the terminating zero, so "F.46"
 * takes five bytes.
 */
#include "core/firmware_id_strings.h"

extern "C" {
const CHAR8 FirmwareFamilyString[10] = "K47 R8M52";
const CHAR8 FirmwarePlatformString[9] = "Wisp 1.3";
const CHAR8 FirmwareVersionString[5] = "F.46";
}
