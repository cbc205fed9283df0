// The adapter's entry point: keeps the firmware context and installs every piece. It always
// succeeds, so that the image stays resident with the services it installed; a piece that finds
// nothing to adapt simply installs nothing.
#include "adapter/adapter_pieces.h"
#include "platform/firmware.h"

extern "C" EFI_STATUS EFIAPI PlatformAdapterEntryPoint(EFI_HANDLE ImageHandle,
                                                       EFI_SYSTEM_TABLE* SystemTable) {
  gImageHandle = ImageHandle;
  gST = SystemTable;
  gBS = SystemTable->BootServices;
  gRT = SystemTable->RuntimeServices;
  for (const ADAPTER_PIECE* Piece = AdapterPieces; *Piece != nullptr; Piece++) {
    (*Piece)();
  }
  return EFI_SUCCESS;
}
