// Who answers an address: every device of the simulated machine claims its port ranges and
// memory windows in one table, and an access goes to the first claim that takes it. The order of
// the claims is the decoding's precedence wherever two of them cover one address.
//
// A claim takes reads, writes or both, and either byte accesses anywhere in its range or only a
// whole doubleword at its base. A wider access whose first claim takes bytes (or that nothing
// claims) is split into byte accesses of consecutive addresses, each decoded on its own, the way
// an 8-bit device sees it; a memory claim can instead take a write that lies wholly inside it as
// one access. Port ranges wrap at 0xFFFF as the port address does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

class Machine;

enum class AddressSpace : uint8_t { kPort, kMemory };

enum class ClaimWidth : uint8_t {
  kBytes,             // byte accesses at any address in the range
  kDoublewordAtBase,  // only a doubleword access at the base, as one access
  kBytesWholeWrites,  // bytes, but a write wholly inside reaches the device as one access
};

// The device behind a claim, as the machine names it in its own checks.
enum class Device : uint8_t {
  kEc,
  kPmTimer,
  kCmos,
  kPostCode,
  kSwSmi,
  kIndexData,
  kPci,
  kLegacySegments,
  kStraps,
  kFlash,
};

struct Claim {
  // `offset` is from the claim's base; a byte claim answers one byte, a doubleword claim four.
  using Read = uint32_t (*)(Machine& machine, uint64_t offset);
  // `width` is 1 except for a doubleword claim and a whole write.
  using Write = void (*)(Machine& machine, uint64_t offset, unsigned width, uint32_t value);

  AddressSpace space = AddressSpace::kPort;
  uint64_t base = 0;
  uint64_t size = 0;
  ClaimWidth width = ClaimWidth::kBytes;
  Device device = Device::kEc;
  Read read = nullptr;    // null: reads go on to the next claim
  Write write = nullptr;  // null: writes go on to the next claim

  bool Takes(bool is_write) const { return is_write ? write != nullptr : read != nullptr; }
  bool IsDoubleword() const { return width == ClaimWidth::kDoublewordAtBase; }
  // Bytes from `address` to the end of the range (0: outside it).
  uint64_t Room(uint64_t address) const {
    const uint64_t offset = Offset(address);
    return offset < size ? size - offset : 0;
  }
  uint64_t Offset(uint64_t address) const {
    return space == AddressSpace::kPort ? static_cast<uint16_t>(address - base) : address - base;
  }
  // Whether an access of `width` bytes at `address` stops here rather than at a later claim.
  bool Answers(AddressSpace in, uint64_t address, unsigned access_width, bool is_write) const {
    if (space != in || !Takes(is_write)) return false;
    if (IsDoubleword()) return access_width == 4 && address == base;
    return Offset(address) < size;
  }
};

class DeviceMap {
 public:
  // More than the machine's devices claim; Add refuses a claim beyond it.
  static constexpr size_t kCapacity = 32;

  void Clear() {
    count_ = 0;
    first_ = {};
  }
  void Add(const Claim& claim);

  // The first claim that answers an access of `width` bytes at `address`, or null when nothing
  // does. The storage outlives a refill, which a claim's own write may make (one that moves the
  // PM timer), but not what it holds: use a claim found before a write only up to that write.
  const Claim* Find(AddressSpace space, uint64_t address, unsigned width, bool is_write) const {
    for (size_t i = first_[static_cast<size_t>(space)]; i < count_; ++i) {
      if (claims_[i].Answers(space, address, width, is_write)) return &claims_[i];
    }
    return nullptr;
  }

  const Claim* begin() const { return claims_.data(); }
  const Claim* end() const { return claims_.data() + count_; }
  size_t size() const { return count_; }

 private:
  std::array<Claim, kCapacity> claims_{};
  size_t count_ = 0;
  // Per address space, where its first claim is: the claims before it never answer there.
  std::array<size_t, 2> first_{};
};

}  // namespace sim
