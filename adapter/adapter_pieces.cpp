// The pieces the adapter installs, in order. The event types come first so that every piece
// after it, and every image loaded later, can create ready-to-boot and legacy-boot events.
#include "adapter/adapter_pieces.h"

const ADAPTER_PIECE AdapterPieces[] = {
    InstallEventTypeAdapter,
    InstallSmbiosAccessAdapter,
    InstallLegacyRegion,
    InstallAcpiSupport,
    InstallPlatformData,
    InstallTestDsdt,  // before anything reads the DSDT
    RecordAcpiTableFacts,
    InstallPlatformRecordProtocol,
    InstallVariableNameAdapter,
    InstallAcpiReadyAnnouncer,
    nullptr,
};
