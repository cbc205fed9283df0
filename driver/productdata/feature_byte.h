// Product-data generation, localization code and feature-bit queries.
#pragma once

#include "core/platform/efi_base.h"

BOOLEAN HasFeatureByteData(VOID);
VOID QueryFeatureByte(UINT16 Query, UINT8* Destination);
BOOLEAN IsLocalizationCodeAB2(VOID);
