// The product-data readers on arbitrary flash: every field id, both texts of the first block and
// the derived queries, each into a buffer exactly as large as the result it may write, on a
// simulated machine whose flash holds the input (the first 256 bytes of each block, the rest
// erased) and whose "FeatureByteFlag" holds the input's last 8 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/efi_guids.h"
#include "productdata/feature_byte.h"
#include "productdata/product_data.h"
#include "productdata/version_text.h"
#include "support/input_layouts.h"
#include "support/sim_platform.h"

namespace {

// What each field writes; ids that are not fields write nothing.
size_t FieldLength(ProductDataFieldId id) {
  static constexpr struct {
    ProductDataFieldId id;
    size_t length;
  } kLengths[] = {{0, 10},  {1, 32}, {2, 8},  {3, 32}, {4, 14}, {5, 3},  {6, 6},  {7, 25},
                  {8, 2},   {16, 1}, {17, 2}, {19, 1}, {20, 2}, {21, 1}, {22, 1}, {23, 1},
                  {24, 1},  {25, 1}, {26, 3}, {27, 1}, {29, 4}, {30, 2}, {31, 2}, {32, 20},
                  {33, 19}, {35, 1}, {36, 1}, {37, 1}, {38, 1}};
  for (const auto& entry : kLengths) {
    if (entry.id == id) return entry.length;
  }
  return 0;
}

// A heap buffer of exactly `size` bytes, so that a write past it is a sanitizer report.
std::unique_ptr<uint8_t[]> Exact(size_t size) {
  auto buffer = std::make_unique<uint8_t[]>(size);
  std::memset(buffer.get(), 0, size);
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  profile::Profile machine;
  const size_t block = fuzzing::kFlashBytesPerBlock;
  std::memcpy(machine.product_data_first.data(), data, size < block ? size : block);
  if (size > block) {
    std::memcpy(machine.product_data_second.data(), data + block,
                size - block < block ? size - block : block);
  }
  if (size >= 8) {
    machine.variables.push_back(testing_support::MakeVariable(
        u"FeatureByteFlag", gEfiGlobalVariableGuid, 0x7, {data + size - 8, data + size}));
  }
  testing_support::SimPlatform platform(machine);

  for (ProductDataFieldId id = 0; id < 48; ++id) {
    auto field = Exact(FieldLength(id));
    ReadProductDataField(id, field.get());
  }
  auto build_id = Exact(21);
  ReadProductDataString(0x023, build_id.get(), 21);
  auto feature_text = Exact(200);
  ReadProductDataString(0x038, feature_text.get(), 200);
  auto version = Exact(VERSION_TEXT_LENGTH);
  RenderVersionTextField(version.get());
  (void)FirmwareBitsValue();
  (void)HasFeatureByteData();
  auto code = Exact(LOCALIZATION_CODE_LENGTH);
  ReadLocalizationCode(code.get());
  auto characteristics = Exact(2);
  QueryFeatureByte(FEATURE_QUERY_FIRMWARE_CHARACTERISTICS, characteristics.get());
  (void)IsLocalizationCodeAB2();
  return 0;
}
