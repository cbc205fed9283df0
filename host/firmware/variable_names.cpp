/*
 * Decides whether a write to a variable may use its name, from two constant tables and the
 * profile's rules. AcceptsVariableName lets a name through at once unless the rule is on and the
 * GUID is the global one; then the name must be in the fixed table, match a numbered prefix or be
 * among the profile's exceptions. Nothing is remembered between calls, and comparisons are
 * case-sensitive.
 */
#include "firmware/variable_names.h"

#include <algorithm>
#include <cstring>

#include "platform/efi_guids.h"

namespace sim {
namespace {

// The names UEFI gives under its global variable GUID.
constexpr const char16_t* kFixedNames[] = {
    u"AuditMode",
    u"BootCurrent",
    u"BootNext",
    u"BootOptionSupport",
    u"BootOrder",
    u"ConIn",
    u"ConInDev",
    u"ConOut",
    u"ConOutDev",
    u"dbDefault",
    u"dbrDefault",
    u"dbtDefault",
    u"dbxDefault",
    u"DeployedMode",
    u"DriverOrder",
    u"ErrOut",
    u"ErrOutDev",
    u"HwErrRecSupport",
    u"KEK",
    u"KEKDefault",
    u"Lang",
    u"LangCodes",
    u"OsIndications",
    u"OsIndicationsSupported",
    u"OsRecoveryOrder",
    u"PK",
    u"PKDefault",
    u"PlatformLang",
    u"PlatformLangCodes",
    u"SecureBoot",
    u"SetupMode",
    u"SignatureSupport",
    u"SysPrepOrder",
    u"Timeout",
    u"VendorKeys",
};

// The numbered names: a prefix and four hexadecimal digits.
constexpr const char16_t* kNumberedPrefixes[] = {u"Boot", u"Driver", u"Key", u"PlatformRecovery",
                                                 u"SysPrep"};

// Lower-case digits fail, so "Boot000A" counts as a numbered name and "Boot000a" does not.
bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

bool IsNumbered(const std::u16string& name) {
  for (const char16_t* prefix : kNumberedPrefixes) {
    const std::u16string_view head(prefix);
    // The length test comes first, so exactly four characters are left for the digit test:
    // "Boot0001" has 4 + 4 and passes, "Boot001" and "Boot00001" do not.
    if (name.size() == head.size() + 4 && name.compare(0, head.size(), head) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()), name.end(),
                    IsHexDigit)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsUefiGlobalVariableName(const std::u16string& name) {
  for (const char16_t* fixed : kFixedNames) {
    if (name == fixed) return true;
  }
  return IsNumbered(name);
}

bool AcceptsVariableName(const profile::FirmwareRules& rules, const std::u16string& name,
                         const EFI_GUID& guid) {
  if (!rules.uefi_global_names_only ||
      std::memcmp(&guid, &gEfiGlobalVariableGuid, sizeof guid) != 0) {
    return true;
  }
  const auto& exceptions = rules.global_name_exceptions;
  return IsUefiGlobalVariableName(name) ||
         std::find(exceptions.begin(), exceptions.end(), name) != exceptions.end();
}

}  // namespace sim
