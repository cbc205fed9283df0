// The configuration digest that the FACS hardware signature folds in: the firmware strings, the
// setup variables, the platform key's presence and a platform data block, in 1024 bytes.
#pragma once

#include "platform/efi_base.h"

constexpr UINTN CONFIG_DIGEST_SIZE = 1024;

// A provider writes its item at the start of a 1024-byte scratch buffer and returns its length,
// 0 when it has nothing.
typedef UINT8 (*CONFIG_DIGEST_PROVIDER)(UINT8* Scratch);

UINT8 DigestSataPlaceholder(UINT8* Scratch);
UINT8 DigestThunderboltPlaceholder(UINT8* Scratch);
UINT8 DigestSetupCrc(UINT8* Scratch);
UINT8 DigestOemSetupData(UINT8* Scratch);
UINT8 DigestPlatformKeyPresence(UINT8* Scratch);

extern "C" {
extern const CHAR8* const FirmwareIdStringList[];
extern const CONFIG_DIGEST_PROVIDER ConfigDigestProviderList[];
}

// Fills `Digest` (1024 bytes) with the items in order, zeros after them.
VOID BuildConfigurationDigest(UINT8* Digest);
// CRC-32 of the 1024-byte digest; 0 when the CRC service fails.
UINT32 ComputeConfigurationDigest(VOID);
