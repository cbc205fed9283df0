/*
 * Builds the simulated machine's ACPI tables from a profile and offers them to firmware code
 * through two protocol interfaces. The constructor places each table in the low arena, in the
 * order of their references: FACS copies, then the DSDT, then the FADTs that hold the addresses of
 * both. It then fills listed_, whose order is the index order that GetAcpiTable serves. Each
 * placed table is followed by a guard area that AddressSanitizer, when built in, reports on any
 * access; the destructor lifts these guards again.
 */
#include "firmware/acpi_tables.h"

#include <cstring>
#include <stdexcept>

#include "firmware/firmware.h"
#include "profile/acpi_table_name.h"

#if defined(__SANITIZE_ADDRESS__)
#define PD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PD_ASAN 1
#endif
#endif
#ifdef PD_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace sim {
namespace {

constexpr size_t kGuard = 64;  // bytes after each table that nobody may touch
constexpr uint32_t kFacsSize = 64;

// Without AddressSanitizer this does nothing, and the guard is merely zeroed memory.
void Poison(uint8_t* p, size_t n) {
#ifdef PD_ASAN
  __asan_poison_memory_region(p, n);
#else
  (void)p;
  (void)n;
#endif
}

void Unpoison(uint8_t* p, size_t n) {
#ifdef PD_ASAN
  __asan_unpoison_memory_region(p, n);
#else
  (void)p;
  (void)n;
#endif
}

// A field that would reach past the table's end is skipped, so short tables can be built with the
// same calls as long ones.
void Put32(std::vector<uint8_t>& t, size_t at, uint32_t v) {
  if (at + 4 <= t.size()) WriteTable32(t.data() + at, v);
}

// Little-endian, low half first. Each half is checked on its own.
void Put64(std::vector<uint8_t>& t, size_t at, uint64_t v) {
  Put32(t, at, static_cast<uint32_t>(v));
  Put32(t, at + 4, static_cast<uint32_t>(v >> 32));
}

// Makes all bytes of the table add up to 0 modulo 256. The old checksum is cleared first so that
// it does not count: if the other bytes add up to 0xF0, the field becomes 0x10. A table too short
// to have the field is left alone.
void SetChecksum(uint8_t* table, size_t size) {
  if (size <= ACPI_HEADER_CHECKSUM_OFFSET) return;
  table[ACPI_HEADER_CHECKSUM_OFFSET] = 0;
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + table[i]);
  table[ACPI_HEADER_CHECKSUM_OFFSET] = static_cast<uint8_t>(0 - sum);
}

// The buffer is never shorter than a full header, so the fixed writes below stay inside it. The
// length field still gets the requested length, and the caller cuts the buffer to that size.
std::vector<uint8_t> Header(const char* signature, uint32_t length, uint8_t revision) {
  std::vector<uint8_t> t(length < ACPI_TABLE_HEADER_SIZE ? ACPI_TABLE_HEADER_SIZE : length, 0);
  std::memcpy(t.data(), signature, 4);
  Put32(t, ACPI_HEADER_LENGTH_OFFSET, length);
  t[8] = revision;
  std::memcpy(t.data() + 10, "NBOOK ", 6);
  std::memcpy(t.data() + 16, "K47     ", 8);
  Put32(t, 24, 1);                        // OEM revision
  std::memcpy(t.data() + 28, "SIMF", 4);  // creator ID
  Put32(t, 32, 1);                        // creator revision
  return t;
}

}  // namespace

AcpiTables::AcpiTables(const profile::Acpi& acpi, LowArena& arena) : arena_(arena) {
  support_.protocol = {GetAcpiTable, SetAcpiTable, PublishTables};
  support_.owner = this;
  platform_data_protocol_ = {PlatformDataFirst, GetPlatformData};
  platform_data_ = acpi.platform_data;
  // Fixes the size that GetPlatformData copies, whatever the profile supplied; missing bytes
  // become 0.
  platform_data_.resize(PLATFORM_DATA_SIZE, 0);

  // FACS copies first: the FADTs point at them.
  std::vector<uint8_t*> facs_address;
  for (uint32_t signature : acpi.facs) {
    std::vector<uint8_t> facs(kFacsSize, 0);
    std::memcpy(facs.data(), "FACS", 4);
    Put32(facs, FACS_LENGTH_OFFSET, kFacsSize);
    Put32(facs, FACS_HARDWARE_SIGNATURE_OFFSET, signature);
    facs[32] = 2;  // version
    uint8_t* at = Place(facs);
    facs_.push_back({at, signature});
    facs_address.push_back(at);
  }
  // A zeroed block without a FACS signature, for FADTs whose pointer is meant to lead to something
  // that is no FACS.
  uint8_t* nothing = Place(std::vector<uint8_t>(kFacsSize, 0));
  // Turns a profile reference into an address. Copies are counted from 1: with two copies, 2 gives
  // the second and 3 throws. Other values of 0 or less give a null pointer, so kFacsNothing has to
  // be tested first.
  auto facs_ref = [&](int ref) -> uint64_t {
    if (ref == profile::AcpiFadt::kFacsNothing) return reinterpret_cast<uintptr_t>(nothing);
    if (ref <= 0) return 0;
    if (static_cast<size_t>(ref) > facs_address.size()) {
      throw std::invalid_argument("an FADT names FACS copy " + std::to_string(ref) +
                                  ", which the tables do not have");
    }
    return reinterpret_cast<uintptr_t>(facs_address[ref - 1]);
  };

  if (!acpi.dsdt.empty()) {
    // Keeps the original bytes apart from the placed copy, which code under simulation can reach
    // and change.
    dsdt_before_ = acpi.dsdt;
    dsdt_ = {"dsdt", Place(acpi.dsdt), acpi.dsdt.size(),
             EFI_ACPI_TABLE_VERSION_1_0B | EFI_ACPI_TABLE_VERSION_2_0 | EFI_ACPI_TABLE_VERSION_3_0};
  }
  const uint64_t dsdt_address = reinterpret_cast<uintptr_t>(dsdt_.address);

  std::vector<AcpiTable> fadts;
  for (const profile::AcpiFadt& f : acpi.fadts) {
    // Up to 116 bytes, the size of the ACPI 1.0 FADT, the table gets revision 1, above that 4.
    std::vector<uint8_t> fadt = Header("FACP", f.length, f.length <= 116 ? 1 : 4);
    fadt.resize(f.length);
    // The 32-bit fields can hold the whole address because the arena lies below 4 GiB.
    Put32(fadt, FADT_FIRMWARE_CTRL_OFFSET, static_cast<uint32_t>(facs_ref(f.firmware_ctrl)));
    Put32(fadt, FADT_DSDT_OFFSET, static_cast<uint32_t>(dsdt_address));
    // The two 64-bit pointers take 16 bytes together and are written only when both fit.
    if (f.length >= FADT_X_FIRMWARE_CTRL_OFFSET + 16) {
      Put64(fadt, FADT_X_FIRMWARE_CTRL_OFFSET, facs_ref(f.x_firmware_ctrl));
      Put64(fadt, FADT_X_FIRMWARE_CTRL_OFFSET + 8, dsdt_address);  // X_DSDT
    }
    // Has to come after the last field is written and before Place copies the bytes.
    SetChecksum(fadt.data(), fadt.size());
    fadts.push_back(
        {"fadt" + std::to_string(fadts.size() + 1), Place(fadt), fadt.size(), f.version});
  }

  // The loader has checked every name against these tables, by the same rule.
  for (const std::string& name : acpi.tables) {
    using Kind = profile::AcpiTableName::Kind;
    const std::optional<profile::AcpiTableName> table = profile::FindAcpiTable(name, acpi);
    if (!table) {
      throw std::invalid_argument("the ACPI table list names \"" + name +
                                  "\", which the tables do not have");
    }
    switch (table->kind) {
      case Kind::kGap:
        // A gap keeps its index, but GetAcpiTable answers EFI_NOT_FOUND for it while later indexes
        // still work.
        listed_.push_back({"gap", nullptr, 0, 0});
        break;
      case Kind::kDsdt:
        listed_.push_back(dsdt_);
        break;
      case Kind::kFacs:
        listed_.push_back({name, facs_[table->index].address, kFacsSize,
                           EFI_ACPI_TABLE_VERSION_1_0B | EFI_ACPI_TABLE_VERSION_2_0});
        break;
      case Kind::kFadt:
        listed_.push_back(fadts[table->index]);
        break;
    }
  }
}

AcpiTables::~AcpiTables() {
  // The arena's memory may be used again after this object, and a guard left behind would then
  // raise false reports.
  for (auto [at, size] : guards_) Unpoison(at, size);
}

uint8_t* AcpiTables::Place(const std::vector<uint8_t>& bytes) {
  // The guard starts at an 8-byte boundary, so that the sanitizer's granules are exact.
  const size_t held = (bytes.size() + 7) & ~size_t{7};
  // The table size is rounded up to a multiple of 8: 61 bytes hold 64, and the guard starts there.
  // The block must be zeroed before the copy so that the padding is 0.
  auto* block = static_cast<uint8_t*>(arena_.Allocate(held + kGuard));
  if (block == nullptr) throw std::runtime_error("no room below 4 GiB for the ACPI tables");
  std::memset(block, 0, held + kGuard);
  std::memcpy(block, bytes.data(), bytes.size());
  // Bytes between the table's end and the next boundary belong to nobody either.
  Poison(block + held, kGuard);
  guards_.push_back({block + held, kGuard});
  return block;
}

EFI_STATUS EFIAPI AcpiTables::GetAcpiTable(EFI_ACPI_SUPPORT_PROTOCOL* This, INTN Index,
                                           VOID** Table, EFI_ACPI_TABLE_VERSION* Version,
                                           UINTN* Handle) {
  if (This == nullptr || Table == nullptr || Version == nullptr || Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The cast relies on the protocol lying at the very start of Support, so that the address of one
  // is the address of the other.
  AcpiTables* self = reinterpret_cast<Support*>(This)->owner;
  ++self->get_table_calls_;
  // The sign is tested before the conversion to size_t, which would turn a negative index into a
  // huge one.
  if (Index < 0 || static_cast<size_t>(Index) >= self->listed_.size() ||
      self->listed_[Index].address == nullptr) {
    return EFI_NOT_FOUND;
  }
  // The handle is the index plus 1, so a valid handle is never 0.
  const AcpiTable& t = self->listed_[Index];
  *Table = t.address;
  *Version = t.version;
  *Handle = static_cast<UINTN>(Index) + 1;
  return EFI_SUCCESS;
}

// Nobody installs or publishes tables through this instance; the tables come from the profile.
EFI_STATUS EFIAPI AcpiTables::SetAcpiTable(EFI_ACPI_SUPPORT_PROTOCOL*, VOID*, BOOLEAN,
                                           EFI_ACPI_TABLE_VERSION, UINTN*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI AcpiTables::PublishTables(EFI_ACPI_SUPPORT_PROTOCOL*, EFI_ACPI_TABLE_VERSION) {
  return EFI_UNSUPPORTED;
}

// The first operation is not the driver's business; it reports that it does nothing.
EFI_STATUS EFIAPI AcpiTables::PlatformDataFirst(VOID*) {
  return EFI_UNSUPPORTED;
}

// Called without the instance, as the protocol's users do: the data of the current firmware.
EFI_STATUS EFIAPI AcpiTables::GetPlatformData(VOID* Buffer) {
  Firmware* firmware = Firmware::Current();
  if (Buffer == nullptr || firmware == nullptr) return EFI_INVALID_PARAMETER;
  AcpiTables& self = firmware->acpi();
  ++self.platform_data_calls_;
  // The caller's buffer must have room for PLATFORM_DATA_SIZE bytes, as the interface passes no
  // length.
  std::memcpy(Buffer, self.platform_data_.data(), PLATFORM_DATA_SIZE);
  return EFI_SUCCESS;
}

}  // namespace sim
