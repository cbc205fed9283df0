// The UEFI names of firmware status codes, as the driver's formatter writes them for "%r".
#pragma once

#include <cstdint>
#include <string>

namespace decode {

// The status's name ("EFI_SUCCESS", "EFI_NOT_FOUND", ...), or null when it has none.
const char* StatusName(uint64_t status);

// The name, or for a status without one "0x" and its 16 hexadecimal digits in capitals.
std::string StatusText(uint64_t status);

}  // namespace decode
