// Which variable names a firmware's SetVariable accepts. Some firmware refuses every name under
// the UEFI global variable GUID that UEFI itself does not define; the profile says whether the
// simulated firmware does, and which names it keeps anyway.
#pragma once

#include <string>

#include "platform/efi_base.h"
#include "profile/profile.h"

namespace sim {

// A name UEFI defines under its global variable GUID; "Boot####" and the other numbered names
// with four upper-case hexadecimal digits.
bool IsUefiGlobalVariableName(const std::u16string& name);

// Whether SetVariable under these rules takes the name (any data, attributes and size).
bool AcceptsVariableName(const profile::FirmwareRules& rules, const std::u16string& name,
                         const EFI_GUID& guid);

}  // namespace sim
