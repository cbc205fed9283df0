// The codes that the "FeatureByteFlag" mask gives for EC bytes 0xEA and 0xEB.
#pragma once

#include "platform/efi_base.h"

constexpr INT32 FEATURE_CODE_NONE = -1;

// The code for EC 0xEA, or FEATURE_CODE_NONE.
INT32 FeatureCodeForEcEA(UINT64 Mask);
// The code for EC 0xEB, or FEATURE_CODE_NONE.
INT32 FeatureCodeForEcEB(UINT64 Mask);
