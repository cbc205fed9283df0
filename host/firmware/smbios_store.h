// The firmware core's SMBIOS table as the simulated firmware keeps it, and the SMBIOS access
// protocol that the driver reaches it through. Copies handed out are pool blocks that belong to
// the caller; a structure written back is kept as a copy of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "firmware/pool.h"
#include "platform/efi_protocols.h"

namespace sim {

using SmbiosStructure = std::vector<uint8_t>;  // formatted area, strings, double zero

// One structure written back through the protocol.
struct SmbiosWrite {
  uint16_t position = 0;
  uint8_t type = 0;
  uint16_t size = 0;
  EFI_STATUS status = EFI_SUCCESS;
};

class SmbiosStore {
 public:
  SmbiosStore();
  // Throws std::invalid_argument naming the structure when one is malformed.
  explicit SmbiosStore(const std::vector<std::vector<uint8_t>>& structures);
  SmbiosStore(const SmbiosStore&) = delete;
  SmbiosStore& operator=(const SmbiosStore&) = delete;

  // The length of the one whole structure at the start of `bytes` (formatted area, strings and
  // the double zero), or 0 when it is malformed or runs past the end.
  static size_t StructureLength(const uint8_t* bytes, size_t size);

  // Replaces the table with the structures of a `dmidecode --dump-bin` file: an SMBIOS 2.x
  // ("_SM_") or 3.x ("_SM3_") entry point at offset 0 and the table where it says. Throws
  // std::runtime_error naming the file and the fault; the table is unchanged then.
  void LoadDump(const std::filesystem::path& file);
  // The same from the file's bytes; `file` names it in errors.
  void LoadDumpBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& file);
  // Writes the table as `dmidecode --dump-bin` does: an entry point at offset 0, the table at
  // offset 32. The entry point is of the kind and version the loaded dump had (a 2.8 one for a
  // table that came from a profile), with the table's present length, largest structure and,
  // for 2.x, structure count. Throws std::runtime_error when the table does not fit a 2.x entry
  // point that it must have.
  void WriteDump(const std::filesystem::path& file) const;
  std::vector<uint8_t> DumpBytes() const;

  const std::vector<SmbiosStructure>& Structures() const { return structures_; }

  // The protocol's operations, for the service thunks. Copies come from `pool`.
  EFI_STATUS GetByIndex(Pool& pool, UINT16 index, VOID** copy, UINT16* size, const void* owner);
  EFI_STATUS GetByType(Pool& pool, UINT8 type, UINT8 instance, VOID** copy, UINT16* size,
                       const void* owner);
  EFI_STATUS SetByIndex(UINT16 index, const VOID* bytes, UINT16 size);
  uint32_t set_calls() const { return set_calls_; }
  const std::vector<SmbiosWrite>& writes() const { return writes_; }

  SMBIOS_ACCESS_PROTOCOL* protocol() { return &protocol_; }

  // The entry point that a dump is written with.
  struct EntryPointForm {
    bool v3 = false;
    uint8_t major = 2, minor = 8, docrev = 0;
    uint8_t revision = 0;  // 2.x: entry point revision; 3.x: entry point revision (1)
    uint8_t bcd = 0x28;    // 2.x: BCD revision
  };
  const EntryPointForm& entry_point() const { return entry_point_; }

 private:
  EFI_STATUS CopyOut(Pool& pool, const SmbiosStructure& s, VOID** copy, UINT16* size,
                     const void* owner);

  std::vector<SmbiosStructure> structures_;
  EntryPointForm entry_point_;
  SMBIOS_ACCESS_PROTOCOL protocol_{};
  uint32_t set_calls_ = 0;
  std::vector<SmbiosWrite> writes_;
};

// A table as `dmidecode --dump-bin` writes it, with the given entry point (see WriteDump).
std::vector<uint8_t> SmbiosDumpBytes(const std::vector<SmbiosStructure>& structures,
                                     const SmbiosStore::EntryPointForm& form);

}  // namespace sim
