/*
 * Serialises a profile's HOBs into one byte vector. Each HOB is appended through AppendHob, which
 * zero-fills and pads it, and the payload is then copied in at the returned offset. The hand-off
 * HOB's space is taken first, but its address fields are written last, when the total size is
 * known. PlaceHobList runs the build twice, once to learn the size and once with the block's real
 * address.
 */
#include "firmware/hob_list.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kHandoffSize = 56;  // header, version, boot mode, five 64-bit addresses
constexpr uint32_t kHandoffVersion = 9;
constexpr uint32_t kBootWithFullConfiguration = 0;

size_t RoundUp8(size_t n) {
  return (n + 7) & ~size_t{7};
}

template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

size_t AppendHob(std::vector<uint8_t>& out, uint16_t type, size_t length) {
  // 0xFFF8 is the largest multiple of 8 that 16 bits hold; 0xFFF9 would round up to 0x10000 and be
  // stored as length 0.
  if (length > 0xFFF8) {
    throw std::invalid_argument("HOB of type " + std::to_string(type) + " is " +
                                std::to_string(length) + " bytes, more than a HOB can hold");
  }
  // An offset is returned rather than a pointer, because a later append may move the vector's
  // storage.
  size_t at = out.size();
  out.resize(at + RoundUp8(length), 0);
  Put<uint16_t>(out, at, type);
  Put<uint16_t>(out, at + 2, static_cast<uint16_t>(RoundUp8(length)));
  return at;
}

}  // namespace

std::vector<uint8_t> BuildHobList(const std::vector<profile::Hob>& hobs, uint64_t address,
                                  bool end_of_list) {
  std::vector<uint8_t> out;
  size_t phit = AppendHob(out, kHobTypeHandoff, kHandoffSize);
  Put<uint32_t>(out, phit + 8, kHandoffVersion);
  Put<uint32_t>(out, phit + 12, kBootWithFullConfiguration);
  for (const auto& hob : hobs) {
    // Raw bytes skip the type check and the padding, so the HOBs after them may start off an
    // 8-byte boundary; Put copies with memcpy and does not mind.
    if (hob.raw) {
      out.insert(out.end(), hob.data.begin(), hob.data.end());
      continue;
    }
    if (hob.type == kHobTypeHandoff || hob.type == kHobTypeEndOfList) {
      throw std::invalid_argument("HOB of reserved type " + std::to_string(hob.type));
    }
    bool named = hob.type == kHobTypeGuidExtension;
    // A GUID HOB with 5 data bytes has head 24 and length 29, so its length field says 32 and 3
    // zero bytes follow the data.
    size_t head = kHeaderSize + (named ? sizeof(EFI_GUID) : 0);
    size_t at = AppendHob(out, hob.type, head + hob.data.size());
    if (named) {
      std::memcpy(out.data() + at + kHeaderSize, &hob.name, sizeof(EFI_GUID));
    }
    if (!hob.data.empty()) {
      std::memcpy(out.data() + at + head, hob.data.data(), hob.data.size());
    }
  }
  if (end_of_list) {
    AppendHob(out, kHobTypeEndOfList, kHeaderSize);
  }
  uint64_t top = address + out.size();
  Put<uint64_t>(out, phit + 16, top);                // memory top
  Put<uint64_t>(out, phit + 24, address);            // memory bottom
  Put<uint64_t>(out, phit + 32, top);                // free memory top
  Put<uint64_t>(out, phit + 40, top);                // free memory bottom
  Put<uint64_t>(out, phit + 48, top - kHeaderSize);  // the end-of-list HOB, the list's last 8 bytes
  return out;
}

void* PlaceHobList(const std::vector<profile::Hob>& hobs, bool end_of_list, LowArena& arena) {
  // The address changes field values but not the size, so 0 serves for measuring.
  size_t size = BuildHobList(hobs, 0, end_of_list).size();
  void* block = arena.Allocate(size);
  if (block == nullptr) {
    throw std::runtime_error("no room below 4 GiB for the HOB list");
  }
  auto bytes = BuildHobList(hobs, reinterpret_cast<uintptr_t>(block), end_of_list);
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

}  // namespace sim
