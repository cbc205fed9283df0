// The firmware identification strings fixed at build time, by their names in the driver: the
// legacy identification area shows them and the configuration digest begins with them, in this
// order and without their terminators.
#pragma once

namespace decode {

struct FirmwareIdString {
  const char* name;
  const char* text;
};

inline constexpr FirmwareIdString kFirmwareIdStrings[] = {
    {"FirmwareFamilyString", "K47 R8M52"},
    {"FirmwarePlatformString", "Wisp 1.3"},
    {"FirmwareVersionString", "F.46"},
};

}  // namespace decode
