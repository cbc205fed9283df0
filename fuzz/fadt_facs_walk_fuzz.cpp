// The FADT/FACS walk on arbitrary table lists. The input is a sequence of tables, each given as
// a version mask byte and a 36-byte-or-longer table; a table's Length field decides how many
// bytes it holds (the rest of the input, or zeros, fill it), as firmware installs Length bytes.
// The 32-bit and 64-bit FACS fields of every FADT are turned into addresses of the list's own
// tables (or 0), since a physical address names memory that exists; everything else is as the
// input gives it. The walk must read no table past its Length and change only FACS signatures.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "acpi/hardware_signature.h"

namespace {

constexpr size_t kMaxTables = 8;
constexpr UINT32 kMaxLength = 512;

struct Table {
  std::unique_ptr<UINT8[]> bytes;
  UINT32 length;
  UINT32 version;
};

std::vector<Table>* gTables = nullptr;

EFI_STATUS EFIAPI GetAcpiTable(EFI_ACPI_SUPPORT_PROTOCOL*, INTN Index, VOID** Out,
                               EFI_ACPI_TABLE_VERSION* Version, UINTN* Handle) {
  if (Index < 0 || static_cast<size_t>(Index) >= gTables->size()) return EFI_NOT_FOUND;
  Table& t = (*gTables)[Index];
  *Out = t.bytes.get();
  *Version = t.version;
  *Handle = Index + 1;
  return EFI_SUCCESS;
}

// A FACS field's value chooses one of the tables, or none.
UINT64 AddressFor(UINT64 value, const std::vector<Table>& tables) {
  if (value % 3 == 0) return 0;
  return reinterpret_cast<uintptr_t>(tables[value % tables.size()].bytes.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Table> tables;
  size_t at = 0;
  while (tables.size() < kMaxTables && size - at >= 1 + ACPI_TABLE_HEADER_SIZE) {
    const UINT32 version = data[at++];
    UINT32 length = ReadTable32(data + at + ACPI_HEADER_LENGTH_OFFSET);
    if (length < 8) length = 8;
    if (length > kMaxLength) length = kMaxLength;
    Table t{std::make_unique<UINT8[]>(length), length, version};
    std::memset(t.bytes.get(), 0, length);
    const size_t taken = size - at < length ? size - at : length;
    std::memcpy(t.bytes.get(), data + at, taken);
    WriteTable32(t.bytes.get() + ACPI_HEADER_LENGTH_OFFSET, length);
    at += taken;
    tables.push_back(std::move(t));
  }
  if (tables.empty()) return 0;
  for (Table& t : tables) {
    if (ReadTable32(t.bytes.get()) != FADT_SIGNATURE) continue;
    if (t.length >= FADT_FIRMWARE_CTRL_OFFSET + 4) {
      UINT64 a = AddressFor(ReadTable32(t.bytes.get() + FADT_FIRMWARE_CTRL_OFFSET), tables);
      if (a > 0xFFFFFFFFu) a = 0;  // a 32-bit field cannot name memory above 4 GiB
      WriteTable32(t.bytes.get() + FADT_FIRMWARE_CTRL_OFFSET, static_cast<UINT32>(a));
    }
    if (t.length >= FADT_X_FIRMWARE_CTRL_OFFSET + 8) {
      UINT64 a = AddressFor(ReadTable64(t.bytes.get() + FADT_X_FIRMWARE_CTRL_OFFSET), tables);
      WriteTable32(t.bytes.get() + FADT_X_FIRMWARE_CTRL_OFFSET, static_cast<UINT32>(a));
      WriteTable32(t.bytes.get() + FADT_X_FIRMWARE_CTRL_OFFSET + 4, static_cast<UINT32>(a >> 32));
    }
  }
  // What must not change: everything but the signatures of tables that hold a FACS.
  std::vector<std::vector<UINT8>> before;
  for (const Table& t : tables) before.emplace_back(t.bytes.get(), t.bytes.get() + t.length);

  gTables = &tables;
  EFI_ACPI_SUPPORT_PROTOCOL support = {GetAcpiTable, nullptr, nullptr};
  FACS_ADDRESSES addresses{};
  CollectFacsAddresses(&support, &addresses);
  for (UINT64 address : {addresses.Legacy, addresses.Firmware32, addresses.Firmware64}) {
    AddToHardwareSignature(address, 0x01020304);
  }
  gTables = nullptr;

  for (size_t i = 0; i < tables.size(); ++i) {
    const UINT8* now = tables[i].bytes.get();
    const bool facs = ReadTable32(now) == FACS_SIGNATURE &&
                      ReadTable32(now + FACS_LENGTH_OFFSET) >= FACS_MIN_LENGTH &&
                      tables[i].length >= FACS_MIN_LENGTH;
    for (UINT32 b = 0; b < tables[i].length; ++b) {
      const bool signature = b >= FACS_HARDWARE_SIGNATURE_OFFSET && b < 12;
      if (now[b] != before[i][b] && !(facs && signature)) __builtin_trap();
    }
  }
  return 0;
}
